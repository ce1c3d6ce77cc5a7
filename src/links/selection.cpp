#include "links/selection.h"

#include <algorithm>

#include "links/links_report.h"

namespace {

// An end of a candidate's interval. At one place the lower ends come first,
// so that intervals that only touch share that point, as in chrony.
struct End {
  int64_t at = 0;
  bool low = false;
};

bool Before(const End& a, const End& b) { return a.at != b.at ? a.at < b.at : a.low && !b.low; }

// The lowest point that the most intervals share.
int64_t DeepestPoint(const std::vector<int64_t>& offsets, int64_t tolerance) {
  std::vector<End> ends;
  ends.reserve(2 * offsets.size());
  for (int64_t offset : offsets) {
    ends.push_back({offset - tolerance, true});
    ends.push_back({offset + tolerance, false});
  }
  std::sort(ends.begin(), ends.end(), Before);
  size_t depth = 0, deepest = 0;
  int64_t point = 0;
  for (const End& end : ends) {
    if (!end.low) {
      --depth;
    } else if (++depth > deepest) {
      deepest = depth;
      point = end.at;
    }
  }
  return point;
}

}  // namespace

Selection SelectAgreeing(const std::vector<int64_t>& offsets, int64_t tolerance, size_t minLinks) {
  Selection selection;
  if (offsets.empty() || offsets.size() < minLinks) return selection;
  int64_t point = DeepestPoint(offsets, tolerance);
  std::vector<int64_t> agreeing;
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] - tolerance > point || offsets[i] + tolerance < point) continue;
    selection.agreeing.push_back(i);
    agreeing.push_back(offsets[i]);
  }
  if (2 * agreeing.size() <= offsets.size())
    selection.outcome = SelectionOutcome::kNoMajority;
  else if (agreeing.size() < minLinks)
    selection.outcome = SelectionOutcome::kSetTooSmall;
  else
    selection.outcome = SelectionOutcome::kAgreed;
  if (selection.outcome == SelectionOutcome::kAgreed) selection.change = MedianOf(agreeing);
  return selection;
}
