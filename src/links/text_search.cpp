#include "links/text_search.h"

#include <algorithm>
#include <cstring>

#include "base/vector_kernels.h"
#include "links/text_index.h"

namespace {

constexpr size_t kTogetherMax = kTestedTextsMax;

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
    if (counts[static_cast<unsigned char>(text[at])] < counts[static_cast<unsigned char>(text[rarest])])
      rarest = at;
  return rarest;
}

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
    set.inner.push_back(RarestInner(text, counts));
  }
  return set;
}

// Text by text, by the scans' own search: the one pass over the block is
// the marking's.
TextHit FindFirstOf(const TextSet& set, std::string_view block, size_t from) {
  TextHit first;
  if (from > block.size()) return first;
  for (const std::string& text : set.texts) {
    size_t at = FindText(block.data() + from, block.size() - from, text);
    if (at != std::string_view::npos && from + at < first.at) first = {from + at, text.size()};
  }
  return first;
}

void MarkTexts(const TextSet& set, std::string_view block, TextMarks& marks) {
  marks.block = block;
  marks.marked = false;
  if (!set.together) return;
  marks.bits.assign(block.size() / 64 + 1, 0);
  MarkTextCandidates(TestedTextsOf(set.texts, set.inner), block, marks.bits);
  marks.marked = true;
}

TextHit NextMarkedText(const TextSet& set, const TextMarks& marks, size_t from) {
  if (!marks.marked) return FindFirstOf(set, marks.block, from);
  for (size_t at = NextMark(marks.bits, from); at != std::string_view::npos;
       at = NextMark(marks.bits, at + 1)) {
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
