#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>

#include "platform/platform.h"
#include "platform/zone_rules.h"

std::tm PlatformLocalTime(int64_t seconds) {
  std::tm broken{};
  time_t t = static_cast<time_t>(seconds);
  localtime_r(&t, &broken);
  return broken;
}

namespace {

// No zone has been further from UTC than this (local mean times included),
// so a moment that shows a local time lies this near it counted as UTC.
constexpr int64_t kOffsetReachSeconds = 16 * 3600;
// The zone is read this often across that reach: an offset kept for less
// would be missed, and none has been.
constexpr int64_t kProbeSeconds = 2 * 3600;

// An offset no zone takes, for a moment the C library cannot turn.
constexpr int32_t kNoOffset = INT32_MIN;

ZoneReading LibraryReadingAt(int64_t moment) {
  std::tm broken{};
  time_t t = static_cast<time_t>(moment);
  if (!localtime_r(&t, &broken)) return {kNoOffset, false};
  return {static_cast<int32_t>(broken.tm_gmtoff), broken.tm_isdst > 0};
}

}  // namespace

// mktime answers one time for a local time, and picks between two only by
// the daylight-saving flag: a repeated hour that is no daylight-saving change
// (a zone moving its standard time back) would lose one. The times are found
// from the zone's readings instead, as for Windows: every offset the zone
// takes near the local time, kept where the moment it gives reads back.
std::vector<int64_t> PlatformTimesOfLocal(const std::tm& local) {
  std::optional<int64_t> asUtc = LocalSecondsOf(local);
  if (!asUtc) return {};
  std::vector<int32_t> offsets;
  for (int64_t probe = *asUtc - kOffsetReachSeconds; probe <= *asUtc + kOffsetReachSeconds;
       probe += kProbeSeconds) {
    int32_t offset = LibraryReadingAt(probe).offset;
    if (offset != kNoOffset && std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
      offsets.push_back(offset);
  }
  return MomentsShowing(local, offsets, LibraryReadingAt);
}
