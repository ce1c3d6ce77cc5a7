// The lines of a log read whole lines at a time, as a binkp mailer's are:
// every line up to its newline, however long, counted once, and read by its
// first kLogLineChars characters. The text comes block by block; a line
// that two blocks hold between them waits, its first characters kept, for
// the block that ends it. One driver cuts the blocks for every such kind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A longer line is read by its first this many characters.
constexpr size_t kLogLineChars = 1024;

struct LogLines {
  std::string pending;     // a line begun in one block and not yet ended
  uint64_t pendingAt = 0;  // where it begins in the log's text
  uint64_t blockAt = 0;    // where the next block begins
};

// Feeds a reader the lines of the block. The reader provides, as free
// functions found for its type:
//   void ReadCompleteLines(Reader&, lines, at): whole lines, each with its
//     newline (at: where the first begins in the log), which the reader
//     counts and reads as fast as it can; ReadEachLine below is the plain
//     way, for a kind with no speed of its own;
//   void ReadOneLine(Reader&, line, at): one line, without its newline and
//     cut to kLogLineChars, which the reader counts and reads.
// The block's last line, when the block ends before it does, waits for the
// next block; at the log's end it is the pending line.
template <typename Reader>
void CutLines(LogLines& lines, std::string_view block, Reader& reader) {
  size_t at = 0;
  if (!lines.pending.empty()) {
    const void* newline = std::memchr(block.data(), '\n', block.size());
    size_t length =
        newline ? static_cast<size_t>(static_cast<const char*>(newline) - block.data()) : block.size();
    size_t room = kLogLineChars - std::min(kLogLineChars, lines.pending.size());
    lines.pending.append(block.data(), std::min(length, room));
    if (!newline) {
      lines.blockAt += block.size();
      return;
    }
    ReadOneLine(reader, std::string_view(lines.pending), lines.pendingAt);
    lines.pending.clear();
    at = length + 1;
  }
  // The last line is near the end: found from there, as every system can.
  size_t lastNewline = block.rfind('\n');
  size_t end = lastNewline == std::string_view::npos || lastNewline < at ? at : lastNewline + 1;
  ReadCompleteLines(reader, block.substr(at, end - at), lines.blockAt + at);
  lines.pending.assign(block.data() + end, std::min(block.size() - end, kLogLineChars));
  lines.pendingAt = lines.blockAt + end;
  lines.blockAt += block.size();
}

// Complete lines read one by one.
template <typename Reader>
void ReadEachLine(Reader& reader, std::string_view lines, uint64_t at) {
  while (!lines.empty()) {
    const size_t length = static_cast<size_t>(
        static_cast<const char*>(std::memchr(lines.data(), '\n', lines.size())) - lines.data());
    ReadOneLine(reader, lines.substr(0, std::min(length, kLogLineChars)), at);
    lines.remove_prefix(length + 1);
    at += length + 1;
  }
}
