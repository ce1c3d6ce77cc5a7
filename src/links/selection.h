// Which links agree, as chrony selects its sources (sources.c): each
// candidate is an interval, its offset plus or minus the tolerance; the
// agreeing set is the largest whose intervals share a point, and of sets
// as large the one whose shared point lies lowest, as chrony takes the
// first such interval of its sorted endpoints. It must hold more than half
// of the candidates (chrony's majority) and at least the fewest links
// asked for (chrony.conf's minsources). The change is the median of the
// set. A pure function: the fuzz harness holds it against trying every
// subset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class SelectionOutcome {
  kAgreed,      // a set: the change is its median
  kTooFew,      // fewer candidates than the links asked for
  kNoMajority,  // the largest set holds half of them or fewer
  kSetTooSmall  // a majority, but fewer links than asked for
};

struct Selection {
  SelectionOutcome outcome = SelectionOutcome::kTooFew;
  std::vector<size_t> agreeing;  // indices of the candidates in the largest set, ascending
  int64_t change = 0;            // the median of their offsets; kAgreed only
};

// offsets: one a candidate; tolerance: seconds, 0 or more; minLinks: 1 or
// more.
Selection SelectAgreeing(const std::vector<int64_t>& offsets, int64_t tolerance, size_t minLinks);
