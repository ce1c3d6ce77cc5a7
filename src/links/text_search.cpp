#include "links/text_search.h"

#include <algorithm>
#include <cstring>

#include "search/session_scan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr size_t kTogetherMax = 8;

// The three characters the vector search tests first, then the rest.
bool StandsAt(std::string_view block, size_t at, const std::string& text) {
  if (at + text.size() > block.size()) return false;
  const char* p = block.data() + at;
  return p[0] == text[0] && p[1] == text[1] && p[text.size() - 1] == text.back() &&
         std::memcmp(p + 2, text.data() + 2, text.size() - 2) == 0;
}

// Text by text, by the scan's own search.
TextHit FindFirstOfEach(const TextSet& set, std::string_view block, size_t from) {
  TextHit first;
  for (const std::string& text : set.texts) {
    size_t at = FindTextFrom(block, from, text);
    if (at < first.at) first = {at, text.size()};
  }
  return first;
}

#if defined(__x86_64__) && defined(__GNUC__)
// As the scan's search does for one text: the first, second and last
// characters of every text tested for 32 places at a time, the rest compared
// only where all three match.
__attribute__((target("avx2"))) TextHit FindFirstOfAvx2(const TextSet& set, std::string_view block, size_t from) {
  const size_t count = set.texts.size();
  __m256i first[kTogetherMax], second[kTogetherMax], last[kTogetherMax];
  for (size_t k = 0; k < count; ++k) {
    const std::string& text = set.texts[k];
    first[k] = _mm256_set1_epi8(text[0]);
    second[k] = _mm256_set1_epi8(text[1]);
    last[k] = _mm256_set1_epi8(text.back());
  }
  size_t at = from;
  for (; at + 32 + set.longest - 1 <= block.size(); at += 32) {
    const char* p = block.data() + at;
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    __m256i any = _mm256_setzero_si256();
    for (size_t k = 0; k < count; ++k) {
      __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + set.texts[k].size() - 1));
      __m256i match = _mm256_and_si256(_mm256_cmpeq_epi8(a, first[k]), _mm256_cmpeq_epi8(b, second[k]));
      any = _mm256_or_si256(any, _mm256_and_si256(match, _mm256_cmpeq_epi8(c, last[k])));
    }
    for (unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(any)); mask != 0; mask &= mask - 1) {
      size_t place = at + static_cast<size_t>(__builtin_ctz(mask));
      for (const std::string& text : set.texts)
        if (StandsAt(block, place, text)) return {place, text.size()};
    }
  }
  return FindFirstOfEach(set, block, at);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

TextSet MakeTextSet(std::vector<std::string> texts) {
  TextSet set;
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  set.texts = std::move(texts);
  set.together = !set.texts.empty() && set.texts.size() <= kTogetherMax && set.texts.front().size() >= 2;
  for (const std::string& text : set.texts) set.longest = std::max(set.longest, text.size());
  return set;
}

TextHit FindFirstOf(const TextSet& set, std::string_view block, size_t from) {
  if (from > block.size()) return {};
#if defined(__x86_64__) && defined(__GNUC__)
  if (set.together && kHasAvx2) return FindFirstOfAvx2(set, block, from);
#endif
  return FindFirstOfEach(set, block, from);
}
