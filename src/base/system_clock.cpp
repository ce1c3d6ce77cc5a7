#include "base/system_clock.h"

#include "base/calendar.h"
#include "base/numbers.h"
#include "platform/local_time.h"
#include "platform/machine.h"

namespace {

int32_t CountOf(int64_t systemTime) { return Wrap(static_cast<uint32_t>(static_cast<uint64_t>(systemTime))); }

// With now at 2^31 + 5 and a count of 2^31 - 1, the wrapped difference is -6, which gives 2^31 -
// 1.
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
  for (int64_t t : platform::TimesOfLocal(local))
    if (times.count < 2) times.at[times.count++] = t;
  return times;
}

// The readings of a later time of the span, `after` seconds on, lie that
// far from the first's.
bool SameOffsets(const LocalTimes& first, const LocalTimes& later, int64_t after) {
  if (first.count != later.count) return false;
  for (int k = 0; k < first.count; ++k)
    if (later.at[k] - first.at[k] != after) return false;
  return true;
}

// Takes a copy, so the readings kept in the cache stay as they are.
LocalTimes Later(LocalTimes times, int64_t after) {
  for (int k = 0; k < times.count; ++k) times.at[k] += after;
  return times;
}

// Fills the slot of `key` for the span from the given hour, of `hours`
// hours, unless it holds it already.
LocalHourCache::Span& SpanAt(LocalHourCache::Span& slot, int64_t key, int64_t year, int month, int day,
                             int hour, int hours) {
  if (slot.filled && slot.key == key) return slot;
  slot.filled = true;
  slot.key = key;
  slot.first = AskedOnce(year, month, day, hour, 0, 0);
  // Half the span in seconds: 43200 for a day is 12:00, 1800 for an hour is half past.
  int middle = hours * 1800, lastHour = hour + hours - 1;
  slot.uniform =
      SameOffsets(slot.first, AskedOnce(year, month, day, hour + middle / 3600, middle % 3600 / 60, 0),
                  middle) &&
      SameOffsets(slot.first, AskedOnce(year, month, day, lastHour, 59, 59), hours * 3600 - 1);
  return slot;
}

// The local date of a moment as a day count.
int64_t LocalDayOf(int64_t seconds) {
  std::tm local = platform::LocalTime(seconds);
  return DaysSince1970(int64_t{local.tm_year} + 1900, local.tm_mon, local.tm_mday);
}

// The first moment after `before` whose local date is `day` or later, by
// halving, where `before` shows an earlier date and `from` shows that one
// or later: the local date only goes forward.
int64_t FirstMomentOfDay(int64_t day, int64_t before, int64_t from) {
  while (from - before > 1) {
    int64_t middle = before + (from - before) / 2;
    if (LocalDayOf(middle) >= day)
      from = middle;
    else
      before = middle;
  }
  return from;
}

// No local day lasts this long, nor is that far from its moments.
constexpr int64_t kDayReachSeconds = 3 * int64_t{kSecondsPerDay};

}  // namespace

LocalDayPlace LocalDayPlaceOf(int64_t seconds) {
  const int64_t today = LocalDayOf(seconds);
  LocalDayPlace place;
  const int64_t before = seconds - kDayReachSeconds, after = seconds + kDayReachSeconds;
  // A zone whose dates do not go forward there (none has done so lately)
  // keeps the clock's own hours of a day.
  if (LocalDayOf(before) >= today || LocalDayOf(after) <= today) {
    std::tm local = platform::LocalTime(seconds);
    place.sinceStart = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    place.toEnd = kSecondsPerDay - place.sinceStart;
    return place;
  }
  place.sinceStart = seconds - FirstMomentOfDay(today, before, seconds);
  place.toEnd = FirstMomentOfDay(today + 1, seconds, after) - seconds;
  return place;
}

int32_t CurrentTime() { return CountOf(platform::Now()); }

int64_t SystemTimeOf(int32_t count) { return NearestTo(platform::Now(), count); }

std::tm LocalTime(int32_t count) { return platform::LocalTime(SystemTimeOf(count)); }

std::tm LocalTimeOf(int64_t seconds) { return platform::LocalTime(seconds); }

int64_t LocalOffsetOf(int64_t seconds) { return SecondsOfUtcFields(LocalTimeOf(seconds)) - seconds; }

std::vector<int64_t> SystemTimesOfLocal(const std::tm& local) { return platform::TimesOfLocal(local); }

LocalTimes TimesOfLocal(LocalHourCache& cache, int64_t year, int month, int day, int hour, int minute,
                        int second) {
  int64_t days = DaysSince1970(year, month, day);
  // The unsigned cast keeps the index in range for days before 1970, whose number is negative.
  LocalHourCache::Span& whole =
      SpanAt(cache.days[static_cast<uint64_t>(days) % cache.days.size()], days, year, month, day, 0, 24);
  if (whole.uniform) return Later(whole.first, hour * 3600 + minute * 60 + second);
  int64_t hours = days * 24 + hour;
  LocalHourCache::Span& part = SpanAt(cache.hours[static_cast<uint64_t>(hours) % cache.hours.size()], hours,
                                      year, month, day, hour, 1);
  // An hour skipped whole is uniform with no readings, and none come back.
  if (part.uniform) return Later(part.first, minute * 60 + second);
  return AskedOnce(year, month, day, hour, minute, second);
}
