// Reading the system clock and its local time: the one route every stage
// takes. The program's times are signed 32-bit counts of seconds since 1970,
// as its texts and lastclok.fil hold them. The system's time is 64-bit: a
// count stands for the system time nearest to now that agrees with it modulo
// 2^32, so the clock is read and set right on both sides of the 2038 wrap.
// Setting the clock is the clock update's alone (clock/clock_update.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

#include "base/calendar.h"

int32_t CurrentTime();
int64_t SystemTimeOf(int32_t count);
std::tm LocalTime(int32_t count);

// Local broken-down time of a 64-bit system time, by TZ.
std::tm LocalTimeOf(int64_t seconds);
// How far local time runs ahead of UTC at that moment, in seconds.
int64_t LocalOffsetOf(int64_t seconds);
// The system times whose local time shows these date and time fields: one as
// a rule, two in the hour repeated when daylight saving ends, none in the
// hour skipped when it begins.
std::vector<int64_t> SystemTimesOfLocal(const std::tm& local);

// Where a moment stands in its local day, by TZ: the seconds since the day
// began and until the next one begins, so that a day of 23 or 25 hours (or
// one that begins at 01:00, its midnight skipped) counts as long as it is.
struct LocalDayPlace {
  int64_t sinceStart = 0;
  int64_t toEnd = kSecondsPerDay;
};
LocalDayPlace LocalDayPlaceOf(int64_t seconds);

// SystemTimesOfLocal's answer, which holds at most two times.
struct LocalTimes {
  int count = 0;
  int64_t at[2] = {0, 0};
};

// The zone rules asked once per local day, or per hour on a day with a
// zone change: a day or an hour whose first, middle and last second lie
// as far apart in each of their readings as their fields do has no change
// inside, so a time in it is its first second's readings plus
// the time since. An hour with a change inside is asked at each time. A
// log's times come in order, so a few days and hours kept by their place
// in small tables serve it.
struct LocalHourCache {
  struct Span {
    bool filled = false;
    int64_t key = 0;  // days or hours since 1970 of the local date and hour
    bool uniform = false;
    LocalTimes first;
  };
  std::array<Span, 16> days;
  std::array<Span, 64> hours;
};

// The fields must name a date that exists and a time of day within 0..23,
// 0..59, 0..59; the month counts from 0 for January.
LocalTimes TimesOfLocal(LocalHourCache& cache, int64_t year, int month, int day, int hour, int minute,
                        int second);
