#include "search/session_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/vector_kernels.h"
#include "search/exchange_line.h"
#include "search/line_pieces.h"

namespace {

constexpr size_t kNotFound = std::string_view::npos;

// The mailer's lines that end every session, whatever the end objects.
constexpr std::string_view kBinkRing = " BINK Ring\n", kBinkDialing = " BINK Dialing ", kRing = "  RING\n",
                           kCalling = "  Calling ";

bool ContainsText(std::string_view piece, std::string_view text) {
  return FindText(piece.data(), piece.size(), text) != kNotFound;
}

size_t FindTextFrom(std::string_view block, size_t from, std::string_view text) {
  if (from > block.size()) return kNotFound;
  size_t hit = FindText(block.data() + from, block.size() - from, text);
  return hit == kNotFound ? hit : from + hit;
}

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
  BinkdLine binkdLine;
  if (!scan.binkdShaped) scan.binkdShaped = ReadBinkdLine(line, binkdLine);
  if (!targets.nameMatched) return;
  for (const std::string& name : targets.names)
    if (ContainsText(line, name)) {
      scan.found.matchedObject = name;
      return;
    }
}

void ReadInsideSession(DosScan& scan, const ScanTargets& targets, std::string_view line, uint64_t at,
                       bool startsLine) {
  InsidePiece piece = ReadInsidePiece(targets, line, startsLine, scan.found.reading);
  if (piece == InsidePiece::kEndsSession) scan.inSession = false;
  if (piece != InsidePiece::kExchangeLine) return;
  scan.found.readingFound = true;
  scan.found.reading.at = at;
}

void CountPieces(DosScan& scan, std::string_view text) {
  if (scan.found.sessionCount == 0) scan.found.lineCount += CountLinePieces(text);
}

// The DOS scan as the piece driver's reader.
struct DosReader {
  DosScan& scan;
  const ScanTargets& targets;
};

// Inside a session every piece matters. Outside, most lines name other
// remotes: the whole block is searched for the start texts, and a piece
// matters only where one stands whole in it (or where the block's last
// piece, not yet complete, begins).
size_t NextPlace(DosReader& r, std::string_view block, size_t from) {
  if (r.scan.inSession) return from;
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
  if (r.scan.inSession)
    return ScanLine(r.scan, r.targets, piece, at, PieceStartsLine(r.scan.pieces, block, start));
  CountLine(r.scan);
  EnterSession(r.scan, r.targets, piece);
}

void ReadCarriedPiece(DosReader& r, std::string_view piece, uint64_t at) {
  ScanLine(r.scan, r.targets, piece, at, r.scan.pieces.pendingStartsLine);
}

void PassOver(DosReader& r, std::string_view pieces) { CountPieces(r.scan, pieces); }

std::string& Pending(DosScan& scan) { return scan.pieces.pending; }
std::string& Pending(BinkdScan& scan) { return scan.pending; }
uint64_t PendingAt(const DosScan& scan) { return scan.pieces.pendingAt; }
uint64_t PendingAt(const BinkdScan& scan) { return scan.pendingAt; }

void ScanLastLine(DosScan& scan, const ScanTargets& targets, std::string_view last) {
  ScanLine(scan, targets, last, PendingAt(scan), scan.pieces.pendingStartsLine);
}
void ScanLastLine(BinkdScan& scan, const ScanTargets& targets, std::string_view last) {
  ScanLine(scan, targets, last, PendingAt(scan));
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

std::vector<std::string> TextsOfInsideTests(const ScanTargets& targets) {
  std::vector<std::string> texts = targets.endTexts;
  texts.insert(texts.end(), {std::string(kBinkRing), std::string(kBinkDialing), std::string(kRing),
                             std::string(kCalling), targets.keyword});
  return texts;
}

InsidePiece ReadInsidePiece(const ScanTargets& targets, std::string_view piece, bool startsLine,
                            ExchangeReading& reading) {
  if (EndsSession(targets, piece)) return InsidePiece::kEndsSession;
  size_t keyword = FindText(piece.data(), piece.size(), targets.keyword);
  if (keyword == kNotFound) return InsidePiece::kOther;
  // Judged only where the keyword stands: most pieces hold none.
  if (!startsLine || !OnlyPrefixBefore(piece.substr(0, keyword))) return InsidePiece::kOther;
  std::string_view fromKeyword = piece.substr(keyword);
  std::string_view text = ExchangeTextFrom(fromKeyword, targets.keyword.size());
  bool lineGoesOn = piece.size() == kLinePieceChars && piece.back() != '\n';
  if (CutInsideDigits(fromKeyword, text, lineGoesOn)) return InsidePiece::kOther;
  bool read = ReadExchangeText(text, targets.delimiter, targets.addSeconds, targets.subtractSeconds, reading);
  return read ? InsidePiece::kExchangeLine : InsidePiece::kOther;
}

// Lines are counted only until the first session: the count is reported
// only when there is none, and counting is what the fast path would pay for.
void CountLine(DosScan& scan) {
  if (scan.found.sessionCount == 0) ++scan.found.lineCount;
}

void ScanLine(DosScan& scan, const ScanTargets& targets, std::string_view line, uint64_t at,
              bool startsLine) {
  CountLine(scan);
  if (scan.inSession)
    ReadInsideSession(scan, targets, line, at, startsLine);
  else if (StartsSession(scan, line))
    EnterSession(scan, targets, line);
}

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

ScanOutcome FinishedOutcome(DosScan& scan, const ScanTargets&) { return std::move(scan.found); }

SessionScan StartScan(const ScanTargets& targets) {
  SessionScan scan;
  scan.targets = targets;
  if (targets.binkd)
    scan.scan = StartBinkdScan(targets);
  else
    scan.scan = StartDosScan(targets);
  return scan;
}

void ScanBlock(SessionScan& scan, std::string_view block) {
  FollowText(scan.text, block);
  std::visit([&](auto& kind) { ScanBlock(kind, scan.targets, block); }, scan.scan);
}

// The read that meets the end counts as a line too; a last line without its
// newline is read and tested like any other, unless the mailer was still
// writing it: passed over, it leaves the count as a log ending before it.
void FinishScan(SessionScan& scan) {
  std::visit(
      [&](auto& kind) {
        std::string& last = Pending(kind);
        if (scan.lastLineUnfinished) last.clear();
        if (last.empty())
          CountLine(kind);
        else
          ScanLastLine(kind, scan.targets, last);
        last.clear();
        scan.outcome = FinishedOutcome(kind, scan.targets);
      },
      scan.scan);
}

void DateBinkdPrefixes(SessionScan& scan, int64_t moment) {
  if (BinkdScan* binkd = std::get_if<BinkdScan>(&scan.scan)) binkd->dating.moment = moment;
}

std::vector<BinkdSession> TakeSessionsEnded(SessionScan& scan) {
  BinkdScan* binkd = std::get_if<BinkdScan>(&scan.scan);
  return binkd ? std::exchange(binkd->ended, {}) : std::vector<BinkdSession>();
}
