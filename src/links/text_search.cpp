#include "links/text_search.h"

#include <algorithm>
#include <cstring>

#include "links/text_index.h"
#include "search/session_scan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr size_t kTogetherMax = 8;

bool StandsAt(std::string_view block, size_t at, const std::string& text) {
  return at + text.size() <= block.size() && SameText(block.substr(at, text.size()), text);
}

// The shortest text that stands whole at a place that passed the test.
TextHit WholeAt(const TextSet& set, std::string_view block, size_t at) {
  for (const std::string& text : set.texts)
    if (StandsAt(block, at, text)) return {at, text.size()};
  return {};
}

// Of the characters between the first and the last, the one the sample
// holds least often (the earliest of equals); the second for a text of two.
size_t RarestInner(const std::string& text, const size_t* counts) {
  size_t rarest = std::min<size_t>(1, text.size() - 1);
  for (size_t at = 2; at + 1 < text.size(); ++at)
    if (counts[static_cast<unsigned char>(text[at])] < counts[static_cast<unsigned char>(text[rarest])]) rarest = at;
  return rarest;
}

#if defined(__x86_64__) && defined(__GNUC__)
// As the scan's search does for one text: three characters of every text
// (the first, the inner one and the last) tested for 32 places at a time,
// the rest compared only where all three match.
struct TestedChars {
  size_t count = 0;
  size_t inner[kTogetherMax], last[kTogetherMax];
  __m256i firstChar[kTogetherMax], innerChar[kTogetherMax], lastChar[kTogetherMax];
};

__attribute__((target("avx2"))) void PrepareTest(const TextSet& set, TestedChars& tested) {
  tested.count = set.texts.size();
  for (size_t k = 0; k < tested.count; ++k) {
    const std::string& text = set.texts[k];
    tested.inner[k] = set.inner[k];
    tested.last[k] = text.size() - 1;
    tested.firstChar[k] = _mm256_set1_epi8(text[0]);
    tested.innerChar[k] = _mm256_set1_epi8(text[set.inner[k]]);
    tested.lastChar[k] = _mm256_set1_epi8(text.back());
  }
}

// The places among the 32 at p where some text passed the test, one bit
// each; the set's longest text must fit from the last of them.
__attribute__((target("avx2"))) unsigned PassingPlaces(const TestedChars& tested, const char* p) {
  __m256i firsts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i any = _mm256_setzero_si256();
  for (size_t k = 0; k < tested.count; ++k) {
    __m256i inner = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + tested.inner[k]));
    __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + tested.last[k]));
    __m256i match = _mm256_and_si256(_mm256_cmpeq_epi8(firsts, tested.firstChar[k]),
                                     _mm256_cmpeq_epi8(inner, tested.innerChar[k]));
    any = _mm256_or_si256(any, _mm256_and_si256(match, _mm256_cmpeq_epi8(last, tested.lastChar[k])));
  }
  return static_cast<unsigned>(_mm256_movemask_epi8(any));
}

// Returns how far the places are marked: the rest is too near the end for
// the vector test.
__attribute__((target("avx2"))) size_t MarkPassingPlacesAvx2(const TextSet& set, std::string_view block,
                                                            std::vector<uint64_t>& bits) {
  TestedChars tested;
  PrepareTest(set, tested);
  size_t at = 0;
  for (; at + 32 + set.longest - 1 <= block.size(); at += 32)
    bits[at / 64] |= static_cast<uint64_t>(PassingPlaces(tested, block.data() + at)) << (at % 64);
  return at;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

TextSet MakeTextSet(std::vector<std::string> texts, std::string_view sample) {
  TextSet set;
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  set.texts = std::move(texts);
  set.together = !set.texts.empty() && set.texts.size() <= kTogetherMax && set.texts.front().size() >= 2;
  size_t counts[256] = {};
  for (char c : sample) ++counts[static_cast<unsigned char>(c)];
  for (const std::string& text : set.texts) {
    set.longest = std::max(set.longest, text.size());
    set.inner.push_back(RarestInner(text, counts));
  }
  return set;
}

// Text by text, by the scan's own search: the one pass over the block is
// the marking's.
TextHit FindFirstOf(const TextSet& set, std::string_view block, size_t from) {
  TextHit first;
  if (from > block.size()) return first;
  for (const std::string& text : set.texts) {
    size_t at = FindTextFrom(block, from, text);
    if (at < first.at) first = {at, text.size()};
  }
  return first;
}

void MarkTexts(const TextSet& set, std::string_view block, TextMarks& marks) {
  marks.block = block;
  marks.marked = false;
#if defined(__x86_64__) && defined(__GNUC__)
  if (!set.together || !kHasAvx2) return;
  marks.bits.assign(block.size() / 64 + 1, 0);
  for (size_t at = MarkPassingPlacesAvx2(set, block, marks.bits); at < block.size(); ++at)
    if (WholeAt(set, block, at).at != std::string_view::npos) marks.bits[at / 64] |= uint64_t{1} << (at % 64);
  marks.marked = true;
#endif
}

TextHit NextMarkedText(const TextSet& set, const TextMarks& marks, size_t from) {
  if (!marks.marked) return FindFirstOf(set, marks.block, from);
  for (size_t at = NextMark(marks.bits, from); at != std::string_view::npos; at = NextMark(marks.bits, at + 1)) {
    TextHit hit = WholeAt(set, marks.block, at);
    if (hit.at != std::string_view::npos) return hit;
  }
  return {};
}

size_t NextMark(const std::vector<uint64_t>& bits, size_t from) {
  size_t word = from / 64;
  if (word >= bits.size()) return std::string_view::npos;
  uint64_t rest = bits[word] & (~uint64_t{0} << (from % 64));
  while (rest == 0) {
    if (++word == bits.size()) return std::string_view::npos;
    rest = bits[word];
  }
  return word * 64 + static_cast<size_t>(__builtin_ctzll(rest));
}
