// The pieces a DOS log is read in: a line up to and including its newline,
// but never more than kLinePieceChars of it (the rest of a longer line is a
// piece of its own), the text fed block by block. A reader that follows the
// log's sessions looks at the pieces where something may happen and passes
// over the others, so one driver cuts the blocks for every such reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"

// Length of the line piece at the front of text, or 0 when the text ends
// before the piece does.
inline size_t CompletePieceLength(std::string_view text) {
  size_t limit = std::min(text.size(), kLinePieceChars);
  const void* newline = std::memchr(text.data(), '\n', limit);
  if (newline) return static_cast<size_t>(static_cast<const char*>(newline) - text.data()) + 1;
  return text.size() >= kLinePieceChars ? kLinePieceChars : 0;
}

// Start of the piece that holds position `at`; `from` is a piece start.
inline size_t PieceStartOf(std::string_view block, size_t from, size_t at) {
  size_t lineStart = from;
  if (at > from) {
    // No further back than the start of the hit's own line.
    size_t newline = block.substr(from, at - from).rfind('\n');
    if (newline != std::string_view::npos) lineStart = from + newline + 1;
  }
  return lineStart + (at - lineStart) / kLinePieceChars * kLinePieceChars;
}

struct LinePieces {
  std::string pending;     // a piece begun in one block and not yet ended
  uint64_t pendingAt = 0;  // where it begins in the log, as translated
  uint64_t blockAt = 0;    // where the next block begins
  // Whether the text before the block being cut ends a line (or there is
  // none), and whether the pending piece begins a line: the rest of a longer
  // line is no line of the mailer's own, whatever it holds.
  bool afterLineEnd = true;
  bool pendingStartsLine = true;
};

// Whether the piece at `start` of the block being cut begins a line.
inline bool PieceStartsLine(const LinePieces& pieces, std::string_view block, size_t start) {
  return start == 0 ? pieces.afterLineEnd : block[start - 1] == '\n';
}

// Adds to the pending piece what the block holds of it; returns how much of
// the block it took, and whether the piece is now complete (at its newline
// or at its full length).
inline bool ExtendPendingPiece(LinePieces& pieces, std::string_view block, size_t* taken) {
  std::string& pending = pieces.pending;
  size_t limit = std::min(kLinePieceChars - pending.size(), block.size());
  const void* newline = std::memchr(block.data(), '\n', limit);
  *taken = newline ? static_cast<size_t>(static_cast<const char*>(newline) - block.data()) + 1 : limit;
  pending.append(block.data(), *taken);
  return pending.back() == '\n' || pending.size() == kLinePieceChars;
}

// Feeds a reader the pieces of the block that may matter to it. The reader
// provides, as free functions found for its type:
//   size_t NextPlace(Reader&, block, from): the first place at or after the
//     piece start `from` where a piece may matter; npos when there is none;
//   void ReadPiece(Reader&, block, start, length, at): the piece there (at:
//     its place in the log);
//   void ReadCarriedPiece(Reader&, piece, at): a piece two blocks held
//     between them (pendingStartsLine tells whether it begins a line);
//   void PassOver(Reader&, text): whole pieces the reader did not look at.
// The block's last piece, when the block ends before it does, waits for
// the next block; at the log's end it is the pending piece.
template <typename Reader>
void CutPieces(LinePieces& pieces, std::string_view block, Reader& reader) {
  size_t at = 0;
  if (!pieces.pending.empty()) {
    bool complete = ExtendPendingPiece(pieces, block, &at);
    if (!complete) {
      pieces.blockAt += block.size();
      pieces.afterLineEnd = false;
      return;
    }
    ReadCarriedPiece(reader, std::string_view(pieces.pending), pieces.pendingAt);
    pieces.pending.clear();
  }
  for (;;) {
    size_t place = NextPlace(reader, block, at);
    size_t start = PieceStartOf(block, at, std::min(place, block.size()));
    size_t length = place == std::string_view::npos ? 0 : CompletePieceLength(block.substr(start));
    PassOver(reader, block.substr(at, start - at));
    if (length == 0) {
      pieces.pending.assign(block.data() + start, block.size() - start);
      pieces.pendingAt = pieces.blockAt + start;
      pieces.pendingStartsLine = PieceStartsLine(pieces, block, start);
      break;
    }
    ReadPiece(reader, block, start, length, pieces.blockAt + start);
    at = start + length;
  }
  pieces.blockAt += block.size();
  if (!block.empty()) pieces.afterLineEnd = block.back() == '\n';
}
