#include "search/dos_scan.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/vector_kernels.h"

namespace {

constexpr size_t kNotFound = std::string_view::npos;

size_t FindTextFrom(std::string_view block, size_t from, std::string_view text) {
  if (from > block.size()) return kNotFound;
  size_t hit = FindText(block.data() + from, block.size() - from, text);
  return hit == kNotFound ? hit : from + hit;
}

void AddUnique(std::vector<std::string>& texts, const std::string& text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
}

// The scan as the piece driver's reader.
struct DosReader {
  DosScan& scan;
  const ScanTargets& targets;
};

// Inside a session every piece matters. Outside, most lines name other
// remotes: the whole block is searched for the start texts, and a piece
// matters only where one stands whole in it (or where the block's last
// piece, not yet complete, begins).
size_t NextPlace(DosReader& r, std::string_view block, size_t from) {
  if (r.scan.sessions.inSession) return from;
  // At most four start texts: both forms of the primary and secondary object.
  std::array<size_t, 4> next;
  const size_t count = r.scan.startTexts.size();
  if (count == 0) return kNotFound;
  for (size_t k = 0; k < count; ++k) next[k] = FindTextFrom(block, from, r.scan.startTexts[k]);
  for (;;) {
    size_t k = static_cast<size_t>(std::min_element(next.begin(), next.begin() + count) - next.begin());
    size_t hit = next[k];
    if (hit == kNotFound) return kNotFound;
    size_t pieceStart = PieceStartOf(block, from, hit);
    size_t length = CompletePieceLength(block.substr(pieceStart));
    if (length == 0 || hit + r.scan.startTexts[k].size() <= pieceStart + length) return hit;
    next[k] = FindTextFrom(block, hit + 1, r.scan.startTexts[k]);
  }
}

// Outside a session the piece holds a start text whole, as its place was
// found: it starts a session without the start texts searched for again.
void ReadPiece(DosReader& r, std::string_view block, size_t start, size_t length, uint64_t at) {
  std::string_view piece = block.substr(start, length);
  if (r.scan.sessions.inSession)
    return ReadDosPiece(r.scan.sessions, r.targets, piece, at, PieceStartsLine(r.scan.pieces, block, start));
  CountPiece(r.scan.sessions);
  EnterSession(r.scan.sessions, r.targets, piece);
}

void ReadCarriedPiece(DosReader& r, std::string_view piece, uint64_t at) {
  ReadDosPiece(r.scan.sessions, r.targets, piece, at, r.scan.pieces.pendingStartsLine);
}

// Lines are counted only until the first session: counting is what the
// fast path would pay for.
void PassOver(DosReader& r, std::string_view pieces) {
  if (r.scan.sessions.found.sessionCount == 0) r.scan.sessions.found.lineCount += CountLinePieces(pieces);
}

}  // namespace

DosScan StartDosScan(const ScanTargets& targets) {
  DosScan scan;
  for (const std::string& name : targets.names) AddUnique(scan.startTexts, name);
  scan.pieces.pending.reserve(kLinePieceChars);
  return scan;
}

void ScanBlock(DosScan& scan, const ScanTargets& targets, std::string_view block) {
  DosReader reader{scan, targets};
  CutPieces(scan.pieces, block, reader);
}

// The read that meets the end counts as a line too; a last piece without
// its newline is read like any other.
ScanOutcome FinishReading(DosScan& scan, const ScanTargets& targets, bool lastLineUnfinished) {
  std::string& last = scan.pieces.pending;
  if (last.empty() || lastLineUnfinished)
    CountPiece(scan.sessions);
  else
    ReadDosPiece(scan.sessions, targets, last, scan.pieces.pendingAt, scan.pieces.pendingStartsLine);
  last.clear();
  return std::move(scan.sessions.found);
}
