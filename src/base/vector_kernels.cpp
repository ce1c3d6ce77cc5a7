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
// The plain forms, and what the vector forms share with them.

// Finding a text. Every byte of the copy passes the start search, and every
// line of a session the end tests, so a text is found by testing a vector of
// positions at a time for its first, second and last character and comparing
// the rest only where all three match.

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

// Counting newlines: a binkd scan reads only the lines it acts on, and counts
// the others between them.
uint64_t CountLineEndsFrom(std::string_view text, size_t at, uint64_t count) {
  for (; at < text.size(); ++at) count += text[at] == '\n';
  return count;
}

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

// Marking address slashes.
bool IsAddressSlashAt(const char* p) { return p[0] == '/' && IsDigit(p[-1]) && IsDigit(p[1]); }

void MarkAddressSlashesFrom(std::string_view block, size_t at, std::vector<uint64_t>& bits) {
  for (; at + 1 < block.size(); ++at)
    if (IsAddressSlashAt(block.data() + at)) SetBit(bits, at);
}

// ---------------------------------------------------------------------------
// The vector forms: vector_loops.h over each instruction set's Vector, its
// functions compiled for that set alone.

#ifdef MEROL_X86_KERNELS
// The candidates of a vector's mask: the rest of the text compared.
size_t CheckCandidates(const char* data, size_t at, uint32_t mask, std::string_view text) {
  for (; mask != 0; mask &= mask - 1) {
    size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
    if (MatchesAt(data, candidate, text)) return candidate;
  }
  return kNotFound;
}

// Loaded from 32 - p, a vector of these selects its first p bytes.
alignas(32) const unsigned char kFirstBytes[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

size_t LongestTested(const TestedTexts& tested) {
  size_t longest = 0;
  for (size_t k = 0; k < tested.count; ++k) longest = std::max(longest, tested.texts[k].lastAt + 1);
  return longest;
}

void SetBitsOf(uint32_t mask, size_t at, std::vector<uint64_t>& bits) {
  for (; mask != 0; mask &= mask - 1) SetBit(bits, at + static_cast<size_t>(__builtin_ctz(mask)));
}

#define MEROL_PRAGMA(text) _Pragma(#text)
#ifdef __clang__
#define MEROL_TARGET_BEGIN(set) \
  MEROL_PRAGMA(clang attribute push(__attribute__((target(set))), apply_to = function))
#define MEROL_TARGET_END MEROL_PRAGMA(clang attribute pop)
#else
#define MEROL_TARGET_BEGIN(set) MEROL_PRAGMA(GCC push_options) MEROL_PRAGMA(GCC target(set))
#define MEROL_TARGET_END MEROL_PRAGMA(GCC pop_options)
#endif

MEROL_TARGET_BEGIN("sse2")
namespace sse2 {

struct Vector {
  using Bytes = __m128i;
  static constexpr size_t kWidth = 16;
  static Bytes Splat(char c) { return _mm_set1_epi8(c); }
  static Bytes Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, Bytes v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static Bytes Zero() { return _mm_setzero_si128(); }
  static Bytes Equal(Bytes a, Bytes b) { return _mm_cmpeq_epi8(a, b); }
  static Bytes And(Bytes a, Bytes b) { return _mm_and_si128(a, b); }
  static Bytes Or(Bytes a, Bytes b) { return _mm_or_si128(a, b); }
  // Each byte from ifSet where mask's byte is all ones, else from ifClear.
  static Bytes Select(Bytes mask, Bytes ifSet, Bytes ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
  }
  static Bytes Subtract(Bytes a, Bytes b) { return _mm_sub_epi8(a, b); }
  static Bytes MaxUnsigned(Bytes a, Bytes b) { return _mm_max_epu8(a, b); }
  // The top bit of each byte, the first byte's lowest.
  static uint32_t Mask(Bytes v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
};

#include "base/vector_loops.h"

}  // namespace sse2
MEROL_TARGET_END

MEROL_TARGET_BEGIN("avx2,popcnt,bmi")
namespace avx2 {

struct Vector {
  using Bytes = __m256i;
  static constexpr size_t kWidth = 32;
  static Bytes Splat(char c) { return _mm256_set1_epi8(c); }
  static Bytes Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, Bytes v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static Bytes Zero() { return _mm256_setzero_si256(); }
  static Bytes Equal(Bytes a, Bytes b) { return _mm256_cmpeq_epi8(a, b); }
  static Bytes And(Bytes a, Bytes b) { return _mm256_and_si256(a, b); }
  static Bytes Or(Bytes a, Bytes b) { return _mm256_or_si256(a, b); }
  static Bytes Select(Bytes mask, Bytes ifSet, Bytes ifClear) {
    return _mm256_blendv_epi8(ifClear, ifSet, mask);
  }
  static Bytes Subtract(Bytes a, Bytes b) { return _mm256_sub_epi8(a, b); }
  static Bytes MaxUnsigned(Bytes a, Bytes b) { return _mm256_max_epu8(a, b); }
  static uint32_t Mask(Bytes v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
};

#include "base/vector_loops.h"

}  // namespace avx2
MEROL_TARGET_END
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
  if (positions >= 32 && chosenPath == KernelPath::kAvx2) return avx2::FindTextOf(data, positions, text);
  if (positions >= 16 && chosenPath != KernelPath::kScalar) return sse2::FindTextOf(data, positions, text);
#endif
  return FindTextScalar(data, positions, text);
}

uint64_t CountLinePieces(std::string_view text) {
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) return avx2::CountLinePiecesOf(text);
  if (chosenPath == KernelPath::kSse2) return sse2::CountLinePiecesOf(text);
#endif
  return FinishPieceCount(text, 0, PieceCount{});
}

uint64_t CountLineEnds(std::string_view text) {
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) return avx2::CountLineEndsOf(text);
  if (chosenPath == KernelPath::kSse2) return sse2::CountLineEndsOf(text);
#endif
  return CountLineEndsFrom(text, 0, 0);
}

size_t DropCarriageReturns(char* data, size_t size) {
  char* out = static_cast<char*>(std::memchr(data, '\r', size));
  if (!out) return size;
  const char* in = out;
  const char* end = data + size;
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) in = avx2::DropCarriageReturnsOf(in, end, out);
  if (chosenPath != KernelPath::kScalar) in = sse2::DropCarriageReturnsOf(in, end, out);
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
  if (chosenPath == KernelPath::kAvx2) at = avx2::MarkTextCandidatesOf(tested, block, bits);
  if (chosenPath == KernelPath::kSse2) at = sse2::MarkTextCandidatesOf(tested, block, bits);
#endif
  MarkTextCandidatesFrom(tested, block, at, bits);
}

void MarkTwoCharacters(std::string_view block, char a, char b, std::vector<uint64_t>& bitsA,
                       std::vector<uint64_t>& bitsB) {
  size_t at = 0;
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) at = avx2::MarkTwoCharactersOf(block, a, b, bitsA, bitsB);
  if (chosenPath == KernelPath::kSse2) at = sse2::MarkTwoCharactersOf(block, a, b, bitsA, bitsB);
#endif
  MarkTwoCharactersFrom(block, a, b, at, bitsA, bitsB);
}

void MarkAddressSlashes(std::string_view block, std::vector<uint64_t>& bits) {
  size_t at = 1;
#ifdef MEROL_X86_KERNELS
  if (chosenPath == KernelPath::kAvx2) at = avx2::MarkAddressSlashesOf(block, bits);
  if (chosenPath == KernelPath::kSse2) at = sse2::MarkAddressSlashesOf(block, bits);
#endif
  MarkAddressSlashesFrom(block, at, bits);
}
