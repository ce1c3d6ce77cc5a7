#include "base/system_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "base/calendar.h"
#include "platform/system.h"

namespace {

// Runs a test in a zone and restores the one before.
class InZone {
 public:
  explicit InZone(const char* zone) {
    if (const char* was = std::getenv("TZ")) before_ = was;
    platform::SetEnvironment("TZ", zone);
  }
  ~InZone() { platform::SetEnvironment("TZ", before_ ? before_->c_str() : nullptr); }

 private:
  std::optional<std::string> before_;
};

LocalTimes Uncached(int64_t year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = static_cast<int>(year - 1900);
  local.tm_mon = month;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  LocalTimes times;
  for (int64_t t : SystemTimesOfLocal(local)) times.at[times.count++] = t;
  return times;
}

struct Day {
  const char* zone;
  int64_t year;
  int month, day;
};

// Every few seconds of days with zone changes and of days without: the
// cached answer is the zone rules' own, in a gap, in a doubled hour, in an
// hour with a change inside and across New Year.
TEST(LocalHourCache, AgreesWithTheZoneRulesThroughChangeDays) {
  const Day days[] = {
      {"Europe/Berlin", 2026, 2, 28},      {"Europe/Berlin", 2026, 2, 29},  // 02:00 skipped to 03:00
      {"Europe/Berlin", 2026, 2, 30},      {"Europe/Berlin", 2026, 9, 25},  // 02:00..02:59 doubled
      {"Australia/Lord_Howe", 2026, 3, 5},  // 02:00 back to 01:30: half an hour doubled
      {"Australia/Lord_Howe", 2026, 9, 4},  // 02:00 on to 02:30: half an hour skipped
      {"America/New_York", 2026, 11, 31},   // into New Year
      {"America/New_York", 2027, 0, 1},    {"UTC0", 2026, 11, 31},
  };
  LocalHourCache cache;  // one for all, renewed when the zone changes
  const char* cacheZone = "";
  for (const Day& d : days) {
    InZone zone(d.zone);
    if (std::string(cacheZone) != d.zone) cache = LocalHourCache{};
    cacheZone = d.zone;
    for (int second = 0; second < kSecondsPerDay; second += 7) {
      int h = second / 3600, m = second / 60 % 60, s = second % 60;
      LocalTimes cached = TimesOfLocal(cache, d.year, d.month, d.day, h, m, s);
      LocalTimes exact = Uncached(d.year, d.month, d.day, h, m, s);
      ASSERT_EQ(cached.count, exact.count) << d.zone << " " << d.month + 1 << "/" << d.day << " " << second;
      for (int k = 0; k < exact.count; ++k)
        ASSERT_EQ(cached.at[k], exact.at[k]) << d.zone << " " << d.month + 1 << "/" << d.day << " " << second;
    }
  }
}

struct Expected {
  const char* zone;
  int64_t year;
  int month, day, hour, minute, second;
  int count;
  int64_t apart;  // between the two times of a doubled time
};

TEST(LocalHourCache, GapsAndDoubledTimes) {
  const Expected cases[] = {
      {"Europe/Berlin", 2026, 2, 29, 2, 30, 0, 0, 0},
      {"Europe/Berlin", 2026, 2, 29, 3, 0, 0, 1, 0},
      {"Europe/Berlin", 2026, 9, 25, 2, 30, 0, 2, 3600},
      {"Europe/Berlin", 2026, 9, 25, 3, 0, 0, 1, 0},
      {"Australia/Lord_Howe", 2026, 3, 5, 1, 15, 0, 1, 0},
      {"Australia/Lord_Howe", 2026, 3, 5, 1, 45, 0, 2, 1800},
      {"Australia/Lord_Howe", 2026, 9, 4, 2, 15, 0, 0, 0},
      {"Australia/Lord_Howe", 2026, 9, 4, 2, 45, 0, 1, 0},
  };
  for (const Expected& c : cases) {
    InZone zone(c.zone);
    LocalHourCache cache;
    // The hour's first second asked first, as a log would.
    TimesOfLocal(cache, c.year, c.month, c.day, c.hour, 0, 0);
    LocalTimes times = TimesOfLocal(cache, c.year, c.month, c.day, c.hour, c.minute, c.second);
    ASSERT_EQ(times.count, c.count) << c.zone << " " << c.hour << ":" << c.minute;
    if (c.count == 2) {
      EXPECT_EQ(times.at[0] - times.at[1], c.apart) << c.zone;
    }
  }
}

// The seconds since and to midnight are the local day's own: 23 or 25
// hours where daylight saving begins or ends, a day that begins at 01:00,
// and a half day before a zone moved across the date line.
TEST(LocalDayPlace, DaysOfEveryLength) {
  struct Case {
    const char* zone;
    int64_t at;
    int64_t since, to;
  };
  const Case cases[] = {
      {"UTC0", 1798761600, 0, 86400},                  // 2027-01-01 00:00:00
      {"UTC0", 1798847999, 86399, 1},                  // 23:59:59
      {"Europe/Berlin", 1774740600, 1800, 81000},      // 29 Mar 2026 00:30, 23 hours
      {"Europe/Berlin", 1774819800, 81000, 1800},      // 23:30 that day
      {"Europe/Berlin", 1792893600, 14400, 75600},     // 25 Oct 2026 03:00, 25 hours
      {"America/Sao_Paulo", 1541304000, 3600, 79200},  // 4 Nov 2018 02:00, the day from 01:00
      {"Pacific/Apia", 1325196000, 43200, 43200},      // 29 Dec 2011 12:00; the 30th never came
  };
  for (const Case& c : cases) {
    InZone zone(c.zone);
    LocalDayPlace place = LocalDayPlaceOf(c.at);
    EXPECT_EQ(place.sinceStart, c.since) << c.zone << " @" << c.at;
    EXPECT_EQ(place.toEnd, c.to) << c.zone << " @" << c.at;
  }
}

// The tables keep days by their place: a day that takes another's place
// is asked again, not answered with the other's times.
TEST(LocalHourCache, DaysSharingAPlace) {
  InZone zone("Europe/Berlin");
  LocalHourCache cache;
  const int step = static_cast<int>(cache.days.size());
  LocalTimes early = TimesOfLocal(cache, 2026, 0, 1, 2, 0, 0);
  LocalTimes later = TimesOfLocal(cache, 2026, 0, 1 + step, 2, 0, 0);
  LocalTimes again = TimesOfLocal(cache, 2026, 0, 1, 2, 0, 0);
  ASSERT_EQ(early.count, 1);
  ASSERT_EQ(later.count, 1);
  EXPECT_EQ(later.at[0] - early.at[0], int64_t{step} * kSecondsPerDay);
  EXPECT_EQ(again.at[0], early.at[0]);
}

}  // namespace
