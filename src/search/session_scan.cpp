#include "search/session_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/vector_kernels.h"
#include "search/exchange_line.h"

namespace {

constexpr size_t kNotFound = std::string_view::npos;

// The mailer's lines that end every session, whatever the end objects.
constexpr std::string_view kBinkRing = " BINK Ring\n", kBinkDialing = " BINK Dialing ", kRing = "  RING\n",
                           kCalling = "  Calling ";

// A line holds a newline only as its last character, so a text that ends
// with one is contained only at the line's end.
bool EndsWith(std::string_view line, std::string_view text) {
  return line.size() >= text.size() && line.substr(line.size() - text.size()) == text;
}

bool StartsSession(const DosScan& scan, std::string_view line) {
  for (const std::string& text : scan.startTexts)
    if (ContainsText(line, text)) return true;
  return false;
}

void EnterSession(DosScan& scan, const ScanTargets& targets, std::string_view line) {
  ++scan.found.sessionCount;
  scan.inSession = true;
  if (!targets.nameMatched) return;
  for (const std::string& name : targets.names)
    if (ContainsText(line, name)) {
      scan.found.matchedObject = name;
      return;
    }
}

void ReadInsideSession(DosScan& scan, const ScanTargets& targets, std::string_view line) {
  InsidePiece piece = ReadInsidePiece(targets, line, scan.found.reading);
  if (piece == InsidePiece::kEndsSession) scan.inSession = false;
  if (piece == InsidePiece::kExchangeLine) scan.found.readingFound = true;
}

void CountPieces(DosScan& scan, std::string_view text) {
  if (scan.found.sessionCount == 0) scan.found.lineCount += CountLinePieces(text);
}

// Outside a session most lines name other remotes: search the whole block
// for the start texts and look at a line only where one occurs. Returns the
// position after the starting piece, or where the block's last incomplete
// piece begins when no start lies within it.
size_t SkipToSessionStart(DosScan& scan, const ScanTargets& targets, std::string_view block, size_t from) {
  // At most four start texts: both forms of the primary and secondary object.
  std::array<size_t, 4> next;
  const size_t count = scan.startTexts.size();
  for (size_t k = 0; k < count; ++k) next[k] = FindTextFrom(block, from, scan.startTexts[k]);
  for (;;) {
    size_t k = static_cast<size_t>(std::min_element(next.begin(), next.begin() + count) - next.begin());
    size_t hit = count == 0 ? std::string_view::npos : next[k];
    size_t pieceStart = PieceStartOf(block, from, hit == std::string_view::npos ? block.size() : hit);
    size_t length = CompletePieceLength(block.substr(pieceStart));
    if (hit == std::string_view::npos || length == 0) {
      CountPieces(scan, block.substr(from, pieceStart - from));
      return pieceStart;
    }
    if (hit + scan.startTexts[k].size() <= pieceStart + length) {  // the piece holds it whole: a start
      CountPieces(scan, block.substr(from, pieceStart - from));
      CountLine(scan);
      EnterSession(scan, targets, block.substr(pieceStart, length));
      return pieceStart + length;
    }
    next[k] = FindTextFrom(block, hit + 1, scan.startTexts[k]);
  }
}

// Completes a line carried over from the previous block; returns how much of
// the block it took.
size_t CompletePending(DosScan& scan, const ScanTargets& targets, std::string_view block) {
  size_t take = ExtendPendingPiece(scan.pending, block);
  if (PieceIsComplete(scan.pending)) {
    ScanLine(scan, targets, scan.pending);
    scan.pending.clear();
  }
  return take;
}

void AddUnique(std::vector<std::string>& texts, const std::string& text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
}

// The end tests of a piece inside a session, in their order.
bool EndsSession(const ScanTargets& targets, std::string_view piece) {
  for (const std::string& text : targets.endTexts)
    if (ContainsText(piece, text)) return true;
  return EndsWith(piece, kBinkRing) || ContainsText(piece, kBinkDialing) ||
         (piece.size() < 18 && EndsWith(piece, kRing)) || ContainsText(piece, kCalling);
}

}  // namespace

bool ContainsText(std::string_view piece, std::string_view text) {
  return FindText(piece.data(), piece.size(), text) != kNotFound;
}

size_t PieceStartOf(std::string_view block, size_t from, size_t at) {
  size_t lineStart = from;
  if (at > from) {
    const void* newline = memrchr(block.data() + from, '\n', at - from);
    if (newline) lineStart = static_cast<size_t>(static_cast<const char*>(newline) - block.data()) + 1;
  }
  return lineStart + (at - lineStart) / kLinePieceChars * kLinePieceChars;
}

size_t FindTextFrom(std::string_view block, size_t from, std::string_view text) {
  if (from > block.size()) return std::string_view::npos;
  size_t hit = FindText(block.data() + from, block.size() - from, text);
  return hit == kNotFound ? hit : from + hit;
}

std::vector<std::string> TextsOfInsideTests(const ScanTargets& targets) {
  std::vector<std::string> texts = targets.endTexts;
  texts.insert(texts.end(), {std::string(kBinkRing), std::string(kBinkDialing), std::string(kRing),
                             std::string(kCalling), targets.keyword});
  return texts;
}

InsidePiece ReadInsidePiece(const ScanTargets& targets, std::string_view piece, ExchangeReading& reading) {
  if (EndsSession(targets, piece)) return InsidePiece::kEndsSession;
  size_t keyword = FindText(piece.data(), piece.size(), targets.keyword);
  if (keyword == kNotFound) return InsidePiece::kOther;
  bool read = ReadExchangeText(ExchangeTextFrom(piece.substr(keyword), targets.keyword.size()),
                               targets.delimiter, targets.addSeconds, targets.subtractSeconds, reading);
  return read ? InsidePiece::kExchangeLine : InsidePiece::kOther;
}

size_t CompletePieceLength(std::string_view text) {
  size_t limit = std::min(text.size(), kLinePieceChars);
  const void* newline = std::memchr(text.data(), '\n', limit);
  if (newline) return static_cast<size_t>(static_cast<const char*>(newline) - text.data()) + 1;
  return text.size() >= kLinePieceChars ? kLinePieceChars : 0;
}

size_t ExtendPendingPiece(std::string& pending, std::string_view block) {
  size_t room = kLinePieceChars - pending.size();
  size_t limit = std::min(room, block.size());
  const void* newline = std::memchr(block.data(), '\n', limit);
  size_t take = newline ? static_cast<size_t>(static_cast<const char*>(newline) - block.data()) + 1 : limit;
  pending.append(block.data(), take);
  return take;
}

bool PieceIsComplete(std::string_view piece) {
  return !piece.empty() && (piece.back() == '\n' || piece.size() == kLinePieceChars);
}

// Lines are counted only until the first session: the count is reported
// only when there is none, and counting is what the fast path would pay for.
void CountLine(DosScan& scan) {
  if (scan.found.sessionCount == 0) ++scan.found.lineCount;
}

void ScanLine(DosScan& scan, const ScanTargets& targets, std::string_view line) {
  CountLine(scan);
  if (scan.inSession)
    ReadInsideSession(scan, targets, line);
  else if (StartsSession(scan, line))
    EnterSession(scan, targets, line);
}

DosScan StartDosScan(const ScanTargets& targets) {
  DosScan scan;
  for (const std::string& name : targets.names) AddUnique(scan.startTexts, name);
  scan.pending.reserve(kLinePieceChars);
  return scan;
}

void ScanBlock(DosScan& scan, const ScanTargets& targets, std::string_view block) {
  size_t at = scan.pending.empty() ? 0 : CompletePending(scan, targets, block);
  if (!scan.pending.empty()) return;
  while (at < block.size()) {
    if (!scan.inSession) {
      at = SkipToSessionStart(scan, targets, block, at);
      if (!scan.inSession) break;
      continue;
    }
    size_t length = CompletePieceLength(block.substr(at));
    if (length == 0) break;
    ScanLine(scan, targets, block.substr(at, length));
    at += length;
  }
  scan.pending.assign(block.data() + at, block.size() - at);
}

ScanOutcome FinishedOutcome(DosScan& scan, const ScanTargets&) { return std::move(scan.found); }

SessionScan StartScan(const ScanTargets& targets) {
  SessionScan scan;
  scan.targets = targets;
  if (targets.binkd) scan.scan = BinkdScan{};
  else scan.scan = StartDosScan(targets);
  return scan;
}

void ScanBlock(SessionScan& scan, std::string_view block) {
  std::visit([&](auto& kind) { ScanBlock(kind, scan.targets, block); }, scan.scan);
}

// The read that meets the end counts as a line too; a last line without its
// newline is read and tested like any other, unless the mailer was still
// writing it: passed over, it leaves the count as a log ending before it.
void FinishScan(SessionScan& scan) {
  std::visit(
      [&](auto& kind) {
        if (scan.lastLineUnfinished) kind.pending.clear();
        if (kind.pending.empty()) CountLine(kind);
        else ScanLine(kind, scan.targets, kind.pending);
        kind.pending.clear();
        scan.outcome = FinishedOutcome(kind, scan.targets);
      },
      scan.scan);
}

std::vector<BinkdSession> TakeSessionsEnded(SessionScan& scan) {
  BinkdScan* binkd = std::get_if<BinkdScan>(&scan.scan);
  return binkd ? std::exchange(binkd->ended, {}) : std::vector<BinkdSession>();
}
