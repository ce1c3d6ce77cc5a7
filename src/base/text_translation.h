// The text translation of a mailer log, block by block in the file's order,
// as the DOS text mode read a file: the data ends before the first
// end-of-file mark (code 26), and carriage returns are dropped. Two mends:
// a binkd log is no DOS text file, and code 26 is an ordinary byte there;
// and a log whose first line ends in a carriage return alone ends each of
// its lines so, and is read by them (dropped, they would run every line of
// the log into one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The DOS text mode's end-of-file mark: nothing after it is read.
constexpr char kEndOfFileMark = 26;

struct TextTranslation {
  bool endsAtMark = true;  // a DOS log
  uint64_t bytesIn = 0;    // of the file, fed so far
  bool markMet = false;    // the data has ended
  uint64_t markAt = 0;     // where the mark stands in the file
  // Told by the log's first line end: until then unknown.
  enum class LineEnds { kUnknown, kLineFeed, kCarriageReturn };
  LineEnds lineEnds = LineEnds::kUnknown;
  // The last byte given was a carriage return, given as a line end: a line
  // feed right after it is the same line end.
  bool afterCarriageReturn = false;
};

TextTranslation StartTranslation(bool endsAtMark);

// Translates the next block of the file in place and returns its new size;
// after the mark, every block gives nothing.
size_t TranslateBlock(TextTranslation& translation, char* data, size_t size);

// "merol: binkley.log: the data ends at a code 26 at byte 1043; 2 KB after
// it are not read\n" where the mark stands before the file's end (of
// fileBytes); empty where it stands last, as DOS wrote it, or where none
// was met.
std::string EndMarkNote(const std::string& logName, const TextTranslation& translation, uint64_t fileBytes);

// "1 byte", "700 bytes", "2 KB", "3 MB", "5 GB", rounded.
std::string ByteCountText(uint64_t bytes);
