#include "base/system_clock.h"

#include "base/calendar.h"
#include "base/numbers.h"
#include "platform/platform.h"

namespace {

int32_t CountOf(int64_t systemTime) { return Wrap(static_cast<uint32_t>(static_cast<uint64_t>(systemTime))); }

int64_t NearestTo(int64_t now, int32_t count) { return now + Sub32(count, CountOf(now)); }

LocalTimes AskedOnce(int64_t year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = static_cast<int>(year - 1900);
  local.tm_mon = month;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  LocalTimes times;
  for (int64_t t : PlatformTimesOfLocal(local))
    if (times.count < 2) times.at[times.count++] = t;
  return times;
}

bool SameOffsetsAcross(const LocalTimes& first, const LocalTimes& last) {
  if (first.count != last.count) return false;
  for (int k = 0; k < first.count; ++k)
    if (last.at[k] - first.at[k] != 3599) return false;
  return true;
}

}  // namespace

int32_t CurrentTime() { return CountOf(PlatformNow()); }

int64_t SystemTimeOf(int32_t count) { return NearestTo(PlatformNow(), count); }

std::tm LocalTime(int32_t count) { return PlatformLocalTime(SystemTimeOf(count)); }

std::tm LocalTimeOf(int64_t seconds) { return PlatformLocalTime(seconds); }

std::vector<int64_t> SystemTimesOfLocal(const std::tm& local) { return PlatformTimesOfLocal(local); }

LocalTimes TimesOfLocal(LocalHourCache& cache, int64_t year, int month, int day, int hour, int minute,
                        int second) {
  int64_t key = DaysSince1970(year, month, day) * 24 + hour;
  LocalHourCache::Hour& slot = cache.hours[static_cast<uint64_t>(key) % cache.hours.size()];
  if (!slot.filled || slot.key != key) {
    slot.filled = true;
    slot.key = key;
    slot.first = AskedOnce(year, month, day, hour, 0, 0);
    slot.uniform = SameOffsetsAcross(slot.first, AskedOnce(year, month, day, hour, 59, 59));
  }
  if (!slot.uniform) return AskedOnce(year, month, day, hour, minute, second);
  LocalTimes times = slot.first;
  for (int k = 0; k < times.count; ++k) times.at[k] += minute * 60 + second;
  return times;
}
