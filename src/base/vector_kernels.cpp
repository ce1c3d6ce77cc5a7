#include "base/vector_kernels.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

#if defined(__x86_64__) || defined(__i386__)
#define MEROL_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

constexpr size_t kNotFound = std::string_view::npos;

KernelPath BestPath() {
#ifdef MEROL_X86_KERNELS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
    return KernelPath::kAvx2;
  if (__builtin_cpu_supports("sse2")) return KernelPath::kSse2;
#endif
  return KernelPath::kScalar;
}

// Before start-up has chosen, both read as the plain path, which is right
// on every processor.
const KernelPath kBestPath = BestPath();
KernelPath chosenPath = kBestPath;

void SetBit(std::vector<uint64_t>& bits, size_t at) { bits[at / 64] |= uint64_t{1} << (at % 64); }

// ---------------------------------------------------------------------------
// Finding a text. Every byte of the copy passes the start search, and every
// line of a session the end tests, so a text is found by testing a vector of
// positions at a time for its first, second and last character and comparing
// the rest only where all three match. The last vector overlaps the one
// before it rather than reading past the data.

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
    return WordAt<uint64_t>(p) == WordAt<uint64_t>(t) &&
           WordAt<uint64_t>(p + n - 8) == WordAt<uint64_t>(t + n - 8);
  if (n >= 4 && n < 8)
    return WordAt<uint32_t>(p) == WordAt<uint32_t>(t) &&
           WordAt<uint32_t>(p + n - 4) == WordAt<uint32_t>(t + n - 4);
  return std::memcmp(p, t, n) == 0;
}

size_t FindTextScalar(const char* data, size_t positions, std::string_view text) {
  const char first = text.front(), last = text.back();
  for (size_t at = 0; at < positions; ++at)
    if (data[at] == first && data[at + text.size() - 1] == last && MatchesAt(data, at, text)) return at;
  return kNotFound;
}

#ifdef MEROL_X86_KERNELS
size_t CheckCandidates(const char* data, size_t at, unsigned mask, std::string_view text) {
  for (; mask != 0; mask &= mask - 1) {
    size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
    if (MatchesAt(data, candidate, text)) return candidate;
  }
  return kNotFound;
}

// positions >= 16
__attribute__((target("sse2"))) size_t FindTextSse2(const char* data, size_t positions,
                                                    std::string_view text) {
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
#endif

// ---------------------------------------------------------------------------
// Counting line pieces. Until the first session every line of the log passes
// here, so the newlines are found 64 bytes at a time: in such a stretch only
// the line that its first newline ends can be longer than a piece.

struct PieceCount {
  uint64_t pieces = 0;
  size_t lineStart = 0;
};

// The newlines of the 64 bytes at `at`, one bit each. Inlined into each
// path, so that the population count is the processor's own where it has
// one: the library's costs a call per 64 bytes.
inline __attribute__((always_inline)) void CountNewlines(uint64_t mask, size_t at, PieceCount& count) {
  if (mask == 0) return;
  size_t first = at + static_cast<size_t>(__builtin_ctzll(mask));
  count.pieces +=
      (first - count.lineStart) / kLinePieceChars + static_cast<uint64_t>(__builtin_popcountll(mask));
  count.lineStart = at + 64 - static_cast<size_t>(__builtin_clzll(mask));
}

uint64_t FinishPieceCount(std::string_view text, size_t at, PieceCount count) {
  for (; at < text.size(); ++at) {
    if (text[at] != '\n') continue;
    count.pieces += (at - count.lineStart) / kLinePieceChars + 1;
    count.lineStart = at + 1;
  }
  if (count.lineStart < text.size())
    count.pieces += (text.size() - count.lineStart - 1) / kLinePieceChars + 1;
  return count.pieces;
}

#ifdef MEROL_X86_KERNELS
__attribute__((target("sse2"))) uint64_t CountLinePiecesSse2(std::string_view text) {
  const char* data = text.data();
  const __m128i newline = _mm_set1_epi8('\n');
  PieceCount count;
  size_t at = 0;
  for (; at + 64 <= text.size(); at += 64) {
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * k));
      mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline))))
              << (16 * k);
    }
    CountNewlines(mask, at, count);
  }
  return FinishPieceCount(text, at, count);
}

__attribute__((target("avx2,popcnt"))) uint64_t CountLinePiecesAvx2(std::string_view text) {
  const char* data = text.data();
  const __m256i newline = _mm256_set1_epi8('\n');
  PieceCount count;
  size_t at = 0;
  for (; at + 64 <= text.size(); at += 64) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32));
    uint64_t mask =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, newline))) |
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, newline))))
            << 32;
    CountNewlines(mask, at, count);
  }
  return FinishPieceCount(text, at, count);
}
#endif

// ---------------------------------------------------------------------------
// Counting newlines: a binkd scan reads only the lines it acts on, and counts
// the others between them.

uint64_t CountLineEndsFrom(std::string_view text, size_t at, uint64_t count) {
  for (; at < text.size(); ++at) count += text[at] == '\n';
  return count;
}

#ifdef MEROL_X86_KERNELS
__attribute__((target("sse2"))) uint64_t CountLineEndsSse2(std::string_view text) {
  const char* data = text.data();
  const __m128i newline = _mm_set1_epi8('\n');
  uint64_t count = 0;
  size_t at = 0;
  for (; at + 16 <= text.size(); at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    count += static_cast<uint64_t>(
        __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline)))));
  }
  return CountLineEndsFrom(text, at, count);
}

__attribute__((target("avx2,popcnt"))) uint64_t CountLineEndsAvx2(std::string_view text) {
  const char* data = text.data();
  const __m256i newline = _mm256_set1_epi8('\n');
  uint64_t count = 0;
  size_t at = 0;
  for (; at + 32 <= text.size(); at += 32) {
    __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    count += static_cast<uint64_t>(
        __builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, newline)))));
  }
  return CountLineEndsFrom(text, at, count);
}
#endif

// ---------------------------------------------------------------------------
// Dropping carriage returns.

#ifdef MEROL_X86_KERNELS
// In a CRLF log every line holds a carriage return, and a call per line to
// find and move them cost more than the scan. A 16-byte chunk with one
// carriage return is closed up in a register and stored in place, within
// bytes already loaded; chunks with more (lines under 16 characters) are rare
// and go byte by byte. Returns where it stopped.
__attribute__((target("sse2"))) const char* DropCarriageReturnsSse2(const char* in, const char* end,
                                                                    char*& to) {
  // Through the reference, each store through a char pointer would make the
  // compiler load it again.
  char* out = to;
  // Loaded from 16 - p, it keeps the p bytes before the carriage return.
  alignas(16) static const unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  for (; end - in >= 16; in += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, carriageReturn)));
    if (mask & (mask - 1)) {
      for (int k = 0; k < 16; ++k) {
        *out = in[k];
        out += in[k] != '\r';
      }
      continue;
    }
    // Without a branch on whether there is one: that branch mispredicts.
    unsigned at = static_cast<unsigned>(__builtin_ctz(mask | 0x10000u));
    __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - at));
    __m128i closed =
        _mm_or_si128(_mm_and_si128(keep, chunk), _mm_andnot_si128(keep, _mm_srli_si128(chunk, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), closed);
    out += 16 - (mask != 0);
  }
  to = out;
  return in;
}

// 32 bytes a step, with up to two carriage returns closed up in registers:
// the bytes before the first come from the chunk, those between the two
// from one byte on, the rest from two bytes on. Lines under 32 characters
// are common enough in a mailer log (rings, short status lines) that a
// second carriage return in a chunk may not take the slow way.
__attribute__((target("avx2,popcnt,bmi"))) const char* DropCarriageReturnsAvx2(const char* in,
                                                                               const char* end, char*& to) {
  char* out = to;
  // Loaded from 32 - p, it selects the first p bytes.
  alignas(32) static const unsigned char kFirst[64] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  for (; end - in >= 34; in += 32) {
    __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, carriageReturn)));
    uint32_t rest = mask & (mask - 1);
    if (rest & (rest - 1)) {
      for (int k = 0; k < 32; ++k) {
        *out = in[k];
        out += in[k] != '\r';
      }
      continue;
    }
    size_t first = static_cast<size_t>(__builtin_ctzll(uint64_t{mask} | uint64_t{1} << 32));
    size_t beforeSecond = static_cast<size_t>(__builtin_ctzll(uint64_t{rest} | uint64_t{1} << 33)) - 1;
    __m256i keepChunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFirst + 32 - first));
    __m256i keepOneOn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFirst + 32 - beforeSecond));
    __m256i oneOn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 1));
    __m256i twoOn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2));
    __m256i closed = _mm256_blendv_epi8(_mm256_blendv_epi8(twoOn, oneOn, keepOneOn), chunk, keepChunk);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), closed);
    out += 32 - __builtin_popcount(mask);
  }
  to = out;
  return in;
}
#endif

// ---------------------------------------------------------------------------
// Marking the places where one of a few texts may stand: as the search does
// for one text, three characters of every text tested for a vector of places
// at a time.

bool PassesAt(const TestedText& text, const char* p) {
  return p[0] == text.first && p[text.innerAt] == text.inner && p[text.lastAt] == text.last;
}

void MarkTextCandidatesFrom(const TestedTexts& tested, std::string_view block, size_t at,
                            std::vector<uint64_t>& bits) {
  for (; at < block.size(); ++at)
    for (size_t k = 0; k < tested.count; ++k)
      if (at + tested.texts[k].lastAt < block.size() && PassesAt(tested.texts[k], block.data() + at)) {
        SetBit(bits, at);
        break;
      }
}

#ifdef MEROL_X86_KERNELS
size_t LongestTested(const TestedTexts& tested) {
  size_t longest = 0;
  for (size_t k = 0; k < tested.count; ++k) longest = std::max(longest, tested.texts[k].lastAt + 1);
  return longest;
}

// Each returns how far the places are marked: the rest is too near the end
// for the vector test, where the longest text would not fit.
__attribute__((target("sse2"))) size_t MarkTextCandidatesSse2(const TestedTexts& tested,
                                                              std::string_view block,
                                                              std::vector<uint64_t>& bits) {
  __m128i first[kTestedTextsMax], inner[kTestedTextsMax], last[kTestedTextsMax];
  for (size_t k = 0; k < tested.count; ++k) {
    first[k] = _mm_set1_epi8(tested.texts[k].first);
    inner[k] = _mm_set1_epi8(tested.texts[k].inner);
    last[k] = _mm_set1_epi8(tested.texts[k].last);
  }
  size_t at = 0;
  for (const size_t longest = LongestTested(tested); at + 16 + longest <= block.size() + 1; at += 16) {
    const char* p = block.data() + at;
    __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i any = _mm_setzero_si128();
    for (size_t k = 0; k < tested.count; ++k) {
      __m128i inners = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + tested.texts[k].innerAt));
      __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + tested.texts[k].lastAt));
      __m128i match = _mm_and_si128(_mm_cmpeq_epi8(firsts, first[k]), _mm_cmpeq_epi8(inners, inner[k]));
      any = _mm_or_si128(any, _mm_and_si128(match, _mm_cmpeq_epi8(lasts, last[k])));
    }
    bits[at / 64] |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(any))) << (at % 64);
  }
  return at;
}

__attribute__((target("avx2"))) size_t MarkTextCandidatesAvx2(const TestedTexts& tested,
                                                              std::string_view block,
                                                              std::vector<uint64_t>& bits) {
  __m256i first[kTestedTextsMax], inner[kTestedTextsMax], last[kTestedTextsMax];
  for (size_t k = 0; k < tested.count; ++k) {
    first[k] = _mm256_set1_epi8(tested.texts[k].first);
    inner[k] = _mm256_set1_epi8(tested.texts[k].inner);
    last[k] = _mm256_set1_epi8(tested.texts[k].last);
  }
  size_t at = 0;
  for (const size_t longest = LongestTested(tested); at + 32 + longest <= block.size() + 1; at += 32) {
    const char* p = block.data() + at;
    __m256i firsts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i any = _mm256_setzero_si256();
    for (size_t k = 0; k < tested.count; ++k) {
      __m256i inners = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + tested.texts[k].innerAt));
      __m256i lasts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + tested.texts[k].lastAt));
      __m256i match =
          _mm256_and_si256(_mm256_cmpeq_epi8(firsts, first[k]), _mm256_cmpeq_epi8(inners, inner[k]));
      any = _mm256_or_si256(any, _mm256_and_si256(match, _mm256_cmpeq_epi8(lasts, last[k])));
    }
    bits[at / 64] |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(any))) << (at % 64);
  }
  return at;
}
#endif

// ---------------------------------------------------------------------------
// Marking two characters, 64 places a word: a binkd scan's newlines and
// closing brackets, in one pass over its block.

void MarkTwoCharactersFrom(std::string_view block, char a, char b, size_t at, std::vector<uint64_t>& bitsA,
                           std::vector<uint64_t>& bitsB) {
  for (size_t word = at / 64; word < bitsA.size(); ++word) bitsA[word] = bitsB[word] = 0;
  for (; at < block.size(); ++at) {
    if (block[at] == a) SetBit(bitsA, at);
    if (block[at] == b) SetBit(bitsB, at);
  }
}

#ifdef MEROL_X86_KERNELS
// Each returns where it stopped, a multiple of 64.
__attribute__((target("sse2"))) size_t MarkTwoCharactersSse2(std::string_view block, char a, char b,
                                                             std::vector<uint64_t>& bitsA,
                                                             std::vector<uint64_t>& bitsB) {
  const __m128i wantedA = _mm_set1_epi8(a), wantedB = _mm_set1_epi8(b);
  size_t at = 0;
  for (; at + 64 <= block.size(); at += 64) {
    uint64_t maskA = 0, maskB = 0;
    for (int k = 0; k < 4; ++k) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + at + 16 * k));
      maskA |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wantedA))))
               << (16 * k);
      maskB |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wantedB))))
               << (16 * k);
    }
    bitsA[at / 64] = maskA;
    bitsB[at / 64] = maskB;
  }
  return at;
}

__attribute__((target("avx2"))) uint64_t MaskOfAvx2(__m256i low, __m256i high, __m256i wanted) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted))) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted))))
             << 32;
}

__attribute__((target("avx2"))) size_t MarkTwoCharactersAvx2(std::string_view block, char a, char b,
                                                             std::vector<uint64_t>& bitsA,
                                                             std::vector<uint64_t>& bitsB) {
  const __m256i wantedA = _mm256_set1_epi8(a), wantedB = _mm256_set1_epi8(b);
  size_t at = 0;
  for (; at + 64 <= block.size(); at += 64) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block.data() + at));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block.data() + at + 32));
    bitsA[at / 64] = MaskOfAvx2(low, high, wantedA);
    bitsB[at / 64] = MaskOfAvx2(low, high, wantedB);
  }
  return at;
}
#endif

// ---------------------------------------------------------------------------
// Marking address slashes.

bool IsAddressSlashAt(const char* p) { return p[0] == '/' && IsDigit(p[-1]) && IsDigit(p[1]); }

void MarkAddressSlashesFrom(std::string_view block, size_t at, std::vector<uint64_t>& bits) {
  for (; at + 1 < block.size(); ++at)
    if (IsAddressSlashAt(block.data() + at)) SetBit(bits, at);
}

#ifdef MEROL_X86_KERNELS
void SetBitsOf(unsigned mask, size_t at, std::vector<uint64_t>& bits) {
  for (; mask != 0; mask &= mask - 1) SetBit(bits, at + static_cast<size_t>(__builtin_ctz(mask)));
}

// Whether each of the vector's bytes is a digit: c - '0' is at most 9.
__attribute__((target("sse2"))) __m128i DigitsAtSse2(const char* p) {
  const __m128i nine = _mm_set1_epi8(9);
  __m128i value = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  return _mm_cmpeq_epi8(_mm_max_epu8(value, nine), nine);
}

__attribute__((target("avx2"))) __m256i DigitsAtAvx2(const char* p) {
  const __m256i nine = _mm256_set1_epi8(9);
  __m256i value =
      _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi8('0'));
  return _mm256_cmpeq_epi8(_mm256_max_epu8(value, nine), nine);
}

// From the second place, a vector a step; each returns where it stopped.
__attribute__((target("sse2"))) size_t MarkAddressSlashesSse2(std::string_view block,
                                                              std::vector<uint64_t>& bits) {
  const __m128i slash = _mm_set1_epi8('/');
  size_t at = 1;
  for (; at + 17 <= block.size(); at += 16) {
    const char* p = block.data() + at;
    __m128i slashes = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), slash);
    __m128i address = _mm_and_si128(slashes, _mm_and_si128(DigitsAtSse2(p - 1), DigitsAtSse2(p + 1)));
    SetBitsOf(static_cast<unsigned>(_mm_movemask_epi8(address)), at, bits);
  }
  return at;
}

__attribute__((target("avx2"))) size_t MarkAddressSlashesAvx2(std::string_view block,
                                                              std::vector<uint64_t>& bits) {
  const __m256i slash = _mm256_set1_epi8('/');
  size_t at = 1;
  for (; at + 33 <= block.size(); at += 32) {
    const char* p = block.data() + at;
    __m256i slashes = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), slash);
    __m256i address = _mm256_and_si256(slashes, _mm256_and_si256(DigitsAtAvx2(p - 1), DigitsAtAvx2(p + 1)));
    SetBitsOf(static_cast<unsigned>(_mm256_movemask_epi8(address)), at, bits);
  }
  return at;
}
#endif

}  // namespace

bool ProcessorHas(KernelPath path) { return static_cast<int>(path) <= static_cast<int>(kBestPath); }

KernelPath CurrentKernelPath() { return chosenPath; }

bool ForceKernelPath(KernelPath path) {
  if (!ProcessorHas(path)) return false;
  chosenPath = path;
  return true;
}

size_t FindText(const char* data, size_t size, std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() > size) return kNotFound;
  if (text.size() == 1) {
    const void* hit = std::memchr(data, text[0], size);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : kNotFound;
  }
  size_t positions = size - text.size() + 1;
#ifdef MEROL_X86_KERNELS
  if (positions >= 32 && chosenPath == KernelPath::kAvx2) return FindTextAvx2(data, positions, text);
  if (positions >= 16 && chosenPath != KernelPath::kScalar) return FindTextSse2(data, positions, text);
#endif
  return FindTextScalar(data, positions, text);
}

uint64_t CountLinePieces(std::string_view text) {
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) return CountLinePiecesAvx2(text);
  if (chosenPath == KernelPath::kSse2) return CountLinePiecesSse2(text);
#endif
  return FinishPieceCount(text, 0, PieceCount{});
}

uint64_t CountLineEnds(std::string_view text) {
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) return CountLineEndsAvx2(text);
  if (chosenPath == KernelPath::kSse2) return CountLineEndsSse2(text);
#endif
  return CountLineEndsFrom(text, 0, 0);
}

size_t DropCarriageReturns(char* data, size_t size) {
  char* out = static_cast<char*>(std::memchr(data, '\r', size));
  if (!out) return size;
  const char* in = out;
  const char* end = data + size;
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) in = DropCarriageReturnsAvx2(in, end, out);
  if (chosenPath != KernelPath::kScalar) in = DropCarriageReturnsSse2(in, end, out);
#endif
  for (; in < end; ++in) {
    *out = *in;
    out += *in != '\r';
  }
  return static_cast<size_t>(out - data);
}

TestedTexts TestedTextsOf(const std::vector<std::string>& texts, const std::vector<size_t>& innerAt) {
  TestedTexts tested;
  tested.count = std::min(texts.size(), kTestedTextsMax);
  for (size_t k = 0; k < tested.count; ++k) {
    const std::string& text = texts[k];
    TestedText& t = tested.texts[k];
    t.innerAt = innerAt[k];
    t.lastAt = text.size() - 1;
    t.first = text.front();
    t.inner = text[innerAt[k]];
    t.last = text.back();
  }
  return tested;
}

void MarkTextCandidates(const TestedTexts& tested, std::string_view block, std::vector<uint64_t>& bits) {
  if (tested.count == 0) return;
  size_t at = 0;
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) at = MarkTextCandidatesAvx2(tested, block, bits);
  if (chosenPath == KernelPath::kSse2) at = MarkTextCandidatesSse2(tested, block, bits);
#endif
  MarkTextCandidatesFrom(tested, block, at, bits);
}

void MarkTwoCharacters(std::string_view block, char a, char b, std::vector<uint64_t>& bitsA,
                       std::vector<uint64_t>& bitsB) {
  size_t at = 0;
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) at = MarkTwoCharactersAvx2(block, a, b, bitsA, bitsB);
  if (chosenPath == KernelPath::kSse2) at = MarkTwoCharactersSse2(block, a, b, bitsA, bitsB);
#endif
  MarkTwoCharactersFrom(block, a, b, at, bitsA, bitsB);
}

void MarkAddressSlashes(std::string_view block, std::vector<uint64_t>& bits) {
  size_t at = 1;
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) at = MarkAddressSlashesAvx2(block, bits);
  if (chosenPath == KernelPath::kSse2) at = MarkAddressSlashesSse2(block, bits);
#endif
  MarkAddressSlashesFrom(block, at, bits);
}
