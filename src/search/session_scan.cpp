#include "search/session_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "search/exchange_line.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Every byte of the copy passes the start search, and every line of a
// session the end tests, so a text is found by testing a vector of positions
// at a time for its first, second and last character and comparing the rest
// only where all three match. The last vector overlaps the one before it
// rather than reading past the data.
constexpr size_t kNotFound = std::string_view::npos;

// The mailer's lines that end every session, whatever the end objects.
constexpr std::string_view kBinkRing = " BINK Ring\n", kBinkDialing = " BINK Dialing ", kRing = "  RING\n",
                           kCalling = "  Calling ";

template <typename Word>
Word WordAt(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The rest after the first character; the texts are short, and a call to
// compare each candidate cost more than the search: compared in two words,
// overlapping, where they can be.
bool MatchesAt(const char* data, size_t at, std::string_view text) {
  const char* p = data + at + 1;
  const char* t = text.data() + 1;
  const size_t n = text.size() - 1;
  if (n >= 8 && n <= 16)
    return WordAt<uint64_t>(p) == WordAt<uint64_t>(t) && WordAt<uint64_t>(p + n - 8) == WordAt<uint64_t>(t + n - 8);
  if (n >= 4 && n < 8)
    return WordAt<uint32_t>(p) == WordAt<uint32_t>(t) && WordAt<uint32_t>(p + n - 4) == WordAt<uint32_t>(t + n - 4);
  return std::memcmp(p, t, n) == 0;
}

size_t FindTextScalar(const char* data, size_t positions, std::string_view text) {
  const char first = text.front(), last = text.back();
  for (size_t at = 0; at < positions; ++at)
    if (data[at] == first && data[at + text.size() - 1] == last && MatchesAt(data, at, text)) return at;
  return kNotFound;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define MEROL_VECTOR_SEARCH 1

size_t CheckCandidates(const char* data, size_t at, unsigned mask, std::string_view text) {
  for (; mask != 0; mask &= mask - 1) {
    size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
    if (MatchesAt(data, candidate, text)) return candidate;
  }
  return kNotFound;
}

// positions >= 16
size_t FindTextSse2(const char* data, size_t positions, std::string_view text) {
  const size_t reach = text.size() - 1;
  const __m128i first = _mm_set1_epi8(text[0]), second = _mm_set1_epi8(text[1]);
  const __m128i last = _mm_set1_epi8(text[reach]);
  for (size_t at = 0;; at += 16) {
    if (at + 16 > positions) {
      if (at == positions) return kNotFound;
      at = positions - 16;
    }
    const char* p = data + at;
    __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), first);
    __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), second);
    __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + reach)), last);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), c)));
    if (mask != 0) {
      size_t hit = CheckCandidates(data, at, mask, text);
      if (hit != kNotFound) return hit;
    }
    if (at + 16 == positions) return kNotFound;
  }
}

// positions >= 32
__attribute__((target("avx2"))) size_t FindTextAvx2(const char* data, size_t positions,
                                                    std::string_view text) {
  const size_t reach = text.size() - 1;
  const __m256i first = _mm256_set1_epi8(text[0]), second = _mm256_set1_epi8(text[1]);
  const __m256i last = _mm256_set1_epi8(text[reach]);
  for (size_t at = 0;; at += 32) {
    if (at + 32 > positions) {
      if (at == positions) return kNotFound;
      at = positions - 32;
    }
    const char* p = data + at;
    __m256i a = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), first);
    __m256i b = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), second);
    __m256i c = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + reach)), last);
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(a, b), c)));
    if (mask != 0) {
      size_t hit = CheckCandidates(data, at, mask, text);
      if (hit != kNotFound) return hit;
    }
    if (at + 32 == positions) return kNotFound;
  }
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Offset of the first occurrence of text in data, or kNotFound.
size_t FindText(const char* data, size_t size, std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() > size) return kNotFound;
  if (text.size() == 1) {
    const void* hit = std::memchr(data, text[0], size);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : kNotFound;
  }
  size_t positions = size - text.size() + 1;
#ifdef MEROL_VECTOR_SEARCH
  if (positions >= 32 && kHasAvx2) return FindTextAvx2(data, positions, text);
  if (positions >= 16) return FindTextSse2(data, positions, text);
#endif
  return FindTextScalar(data, positions, text);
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

// Pieces in a text that begins at a piece start: a line of n characters,
// its newline included, is read in (n + 253) / 254 pieces. Until the first
// session every line of the log passes here, so the newlines are found 64
// bytes at a time: in such a stretch only the line that its first newline
// ends can be longer than a piece.
inline __attribute__((always_inline)) uint64_t CountPiecesIn(std::string_view text) {
  const char* data = text.data();
  const size_t size = text.size();
  uint64_t pieces = 0;
  size_t lineStart = 0, at = 0;
#ifdef MEROL_VECTOR_SEARCH
  const __m128i newline = _mm_set1_epi8('\n');
  for (; at + 64 <= size; at += 64) {
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * k));
      mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline))))
              << (16 * k);
    }
    if (mask == 0) continue;
    size_t first = at + static_cast<size_t>(__builtin_ctzll(mask));
    pieces += (first - lineStart) / kLinePieceChars + static_cast<uint64_t>(__builtin_popcountll(mask));
    lineStart = at + 64 - static_cast<size_t>(__builtin_clzll(mask));
  }
#endif
  for (; at < size; ++at) {
    if (data[at] != '\n') continue;
    pieces += (at - lineStart) / kLinePieceChars + 1;
    lineStart = at + 1;
  }
  if (lineStart < size) pieces += (size - lineStart - 1) / kLinePieceChars + 1;
  return pieces;
}

// The processor's own population count where it has one: the library's
// costs a call per 64 bytes. Chosen at start-up, as the vector search is.
#ifdef MEROL_VECTOR_SEARCH
__attribute__((target("popcnt"))) uint64_t PiecesInWithPopcnt(std::string_view text) {
  return CountPiecesIn(text);
}
const bool kHasPopcnt = __builtin_cpu_supports("popcnt");
#endif

uint64_t PiecesIn(std::string_view text) {
#ifdef MEROL_VECTOR_SEARCH
  if (kHasPopcnt) return PiecesInWithPopcnt(text);
#endif
  return CountPiecesIn(text);
}

void CountPieces(DosScan& scan, std::string_view text) {
  if (scan.found.sessionCount == 0) scan.found.lineCount += PiecesIn(text);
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
