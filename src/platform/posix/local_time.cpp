#include "platform/local_time.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/zone_rules.h"

namespace platform {

std::tm LocalTime(int64_t seconds) {
  std::tm broken{};
  time_t t = static_cast<time_t>(seconds);
  localtime_r(&t, &broken);
  return broken;
}

const char* ZoneSource() { return std::getenv("TZ") ? "TZ" : "/etc/localtime"; }

// glibc reads the zone itself; the zone rules only tell whether it found
// one, looking where it looks (TZDIR, which glibc drops for a program run
// with a capability, else /usr/share/zoneinfo).
UnknownZone UnknownZoneOfTz() {
  const char* tz = std::getenv("TZ");
  if (!tz || !*tz) return {};
  const char* directory = std::getenv("TZDIR");
  Zone zone = ZoneOfSetting(tz, directory && *directory ? directory : "/usr/share/zoneinfo");
  if (!zone.unknown) return {};
  return {tz, zone.fileLookedFor};
}

namespace {

// No zone has been further from UTC than this (local mean times included),
// so a moment that shows a local time lies this near it counted as UTC.
constexpr int64_t kOffsetReachSeconds = 16 * 3600;
// The zone is read this often across that reach: an offset kept for less
// would be missed, and none has been.
constexpr int64_t kProbeSeconds = 2 * 3600;

bool SameFields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

}  // namespace

// mktime answers one time for a local time, and picks between two only by
// the daylight-saving flag: a repeated hour that is no daylight-saving change
// (a zone putting its standard time back) would lose one. The times are
// found as for Windows instead: every offset the zone takes near the local
// time, kept where the moment it gives shows the local time at that offset.
// A standard time comes before a daylight-saving one, as mktime asked first
// gives it, else the earlier first.
std::vector<int64_t> TimesOfLocal(const std::tm& local) {
  std::tm fields = local;
  const int64_t asUtc = static_cast<int64_t>(timegm(&fields));
  constexpr int kProbes = 2 * kOffsetReachSeconds / kProbeSeconds + 1;
  long offsets[kProbes];
  std::pair<bool, int64_t> found[kProbes];  // daylight saving, moment
  int offsetCount = 0, foundCount = 0;
  for (int k = 0; k < kProbes; ++k) {
    std::tm at{};
    time_t t = static_cast<time_t>(asUtc - kOffsetReachSeconds + k * kProbeSeconds);
    if (!localtime_r(&t, &at) ||
        std::find(offsets, offsets + offsetCount, at.tm_gmtoff) != offsets + offsetCount)
      continue;
    offsets[offsetCount++] = at.tm_gmtoff;
    std::tm shown{};
    t = static_cast<time_t>(asUtc - at.tm_gmtoff);
    if (localtime_r(&t, &shown) && shown.tm_gmtoff == at.tm_gmtoff && SameFields(shown, local))
      found[foundCount++] = {shown.tm_isdst > 0, asUtc - at.tm_gmtoff};
  }
  std::sort(found, found + foundCount);
  std::vector<int64_t> times;
  for (int k = 0; k < foundCount; ++k) times.push_back(found[k].second);
  return times;
}

}  // namespace platform
