// How far a mailer log's text reaches, and prints of the text just before
// given places: a later run that finds the same print at the same place
// reads the log an earlier run read up to there, so that places in the two
// can be compared. A rotated, truncated or other log shows another print.
// The text is the log as the scans read it, carriage returns dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A print covers this many bytes before its place, or all of them when
// there are fewer: enough to hold a line's time and text.
constexpr size_t kReachPrintBytes = 64;

struct ReachPrint {
  uint64_t reach = 0;  // bytes of text
  uint64_t print = 0;  // of the bytes before reach
  bool operator==(const ReachPrint& other) const { return reach == other.reach && print == other.print; }
};

// The text followed block by block.
struct LogText {
  uint64_t at = 0;   // bytes followed so far
  std::string tail;  // the last kReachPrintBytes of them
  std::vector<uint64_t> asked;
  std::vector<ReachPrint> found;  // of the places asked that the text has passed
};

// FNV-1a over the bytes.
uint64_t PrintOf(std::string_view bytes);

// Asked before the text is followed.
void AskForPrint(LogText& text, uint64_t reach);
void FollowText(LogText& text, std::string_view block);
// Where the text reaches now, and its print.
ReachPrint PrintNow(const LogText& text);
// The print at an asked place; none when the text did not reach it.
std::optional<uint64_t> PrintAt(const LogText& text, uint64_t reach);
