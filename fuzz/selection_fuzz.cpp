// The selection of the links that agree against a plain reference that
// tries every subset of the candidates: the largest whose intervals share a
// point, of those the one whose shared interval begins lowest; the outcome
// by the majority and the fewest links asked for; the median.
//
// Input: a flags byte (bit 0: offsets and tolerance over the whole 32-bit
// range, else a few hundred seconds), the tolerance and the fewest links,
// then an offset for each candidate, at most 12: 2 bytes each, or 4 bytes
// with bit 0.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "links/selection.h"
#include "support/fuzz.h"

namespace {

constexpr size_t kCandidatesMax = 12;

struct Reference {
  std::vector<size_t> agreeing;
  int64_t change = 0;
  SelectionOutcome outcome = SelectionOutcome::kTooFew;
};

// The median of a set as the report takes it: of an even count the mean of
// the two middle ones, rounded down.
int64_t Median(std::vector<int64_t> values) {
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  int64_t lower = values[middle - 1], upper = values[middle];
  return lower + (upper - lower) / 2;
}

Reference EverySubset(const std::vector<int64_t>& offsets, int64_t tolerance, size_t minLinks) {
  Reference best;
  size_t n = offsets.size();
  bool found = false;
  int64_t bestLow = 0;
  for (uint32_t mask = 1; mask < (1u << n); ++mask) {
    int64_t low = INT64_MIN, high = INT64_MAX;
    std::vector<size_t> members;
    for (size_t i = 0; i < n; ++i) {
      if (!(mask & (1u << i))) continue;
      members.push_back(i);
      low = std::max(low, offsets[i] - tolerance);
      high = std::min(high, offsets[i] + tolerance);
    }
    if (low > high) continue;
    bool larger = members.size() > best.agreeing.size();
    bool lower = members.size() == best.agreeing.size() && low < bestLow;
    if (found && !larger && !lower) continue;
    found = true;
    best.agreeing = members;
    bestLow = low;
  }
  size_t agree = best.agreeing.size();
  if (n == 0 || n < minLinks) {
    best.agreeing.clear();
    best.outcome = SelectionOutcome::kTooFew;
  } else if (2 * agree <= n) {
    best.outcome = SelectionOutcome::kNoMajority;
  } else if (agree < minLinks) {
    best.outcome = SelectionOutcome::kSetTooSmall;
  } else {
    best.outcome = SelectionOutcome::kAgreed;
    std::vector<int64_t> values;
    for (size_t i : best.agreeing) values.push_back(offsets[i]);
    best.change = Median(values);
  }
  return best;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  bool wide = data[0] & 1;
  int64_t tolerance = wide ? int64_t{data[1]} << 23 : data[1] % 64;
  size_t minLinks = data[2] % 8 + 1;
  std::vector<int64_t> offsets;
  size_t width = wide ? 4 : 2;
  for (size_t at = 3; at + width <= size && offsets.size() < kCandidatesMax; at += width) {
    if (wide) {
      int32_t value;
      std::memcpy(&value, data + at, 4);
      offsets.push_back(value);
    } else {
      int16_t value;
      std::memcpy(&value, data + at, 2);
      offsets.push_back(value % 400);
    }
  }

  Selection s = SelectAgreeing(offsets, tolerance, minLinks);
  Reference r = EverySubset(offsets, tolerance, minLinks);
  FUZZ_CHECK(s.outcome == r.outcome);
  FUZZ_CHECK(s.agreeing == r.agreeing);
  if (s.outcome == SelectionOutcome::kAgreed) FUZZ_CHECK(s.change == r.change);

  // The order the candidates come in changes nothing.
  std::vector<int64_t> reversed(offsets.rbegin(), offsets.rend());
  Selection t = SelectAgreeing(reversed, tolerance, minLinks);
  FUZZ_CHECK(t.outcome == s.outcome && t.change == s.change && t.agreeing.size() == s.agreeing.size());
  for (size_t k = 0; k < t.agreeing.size(); ++k)
    FUZZ_CHECK(t.agreeing[t.agreeing.size() - 1 - k] == offsets.size() - 1 - s.agreeing[k]);
  return 0;
}
