// The date-time text, and the DayPosition that carries it with its place in the day.
#include "report/stamp.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

std::tm Tm(int year, int month, int day, int hour, int minute, int second, int weekday) {
  // Value-initialised, so the fields not set below are zero; the weekday is taken as given, not
  // worked out from the date.
  std::tm t{};
  // std::tm counts years from 1900 and months from 0: January 1993 is stored as 93 and 0.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_wday = weekday;
  return t;
}

}  // namespace

TEST(DateTimeText, ATuesdayAfternoonIn1993) {
  std::tm t = Tm(1993, 1, 5, 14, 3, 22, 2);
  EXPECT_EQ(DateTimeText(t), "Tue Jan 05 14:03:22 1993\n");
  EXPECT_EQ(DateTimeText(t).size(), 25u);
  EXPECT_EQ(DayPositionOf(t, {}).stampText, "Jan 05 14:03:22 1993\n");
}

TEST(DateTimeText, ZeroFill) {
  std::tm t = Tm(2026, 12, 5, 9, 7, 5, 6);
  EXPECT_EQ(DateTimeText(t), "Sat Dec 05 09:07:05 2026\n");
  EXPECT_EQ(DayPositionOf(t, {}).stampText, "Dec 05 09:07:05 2026\n");
}

TEST(DateTimeText, MonthAndWeekdayNames) {
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(DayPositionOf(Tm(2000, m, 10, 12, 0, 0, 0), {}).stampText,
              std::string(months[m - 1]) + " 10 12:00:00 2000\n");
  for (int w = 0; w < 7; ++w)
    EXPECT_EQ(DateTimeText(Tm(2000, 1, 1, 0, 0, 0, w)).substr(0, 4), std::string(weekdays[w]) + " ");
}

// The counts are the day's own, whatever the stamp's hh:mm:ss: 00:30 on a
// 23-hour day is 22.5 hours from the next midnight.
TEST(DayPosition, CountsComeFromTheDay) {
  DayPosition day = DayPositionOf(Tm(2026, 3, 29, 0, 30, 0, 0), {1800, 81000});
  EXPECT_EQ(day.stampText, "Mar 29 00:30:00 2026\n");
  EXPECT_EQ(day.secondsSinceMidnight, 1800);
  EXPECT_EQ(day.secondsToMidnight, 81000);
}

TEST(DayPosition, EveryStampOfADay) {
  for (time_t s = 0; s < 86400; ++s) {
    time_t t = 1798761600 + s;          // 2027-01-01 00:00:00 UTC onward
    std::tm broken = *std::gmtime(&t);  // one thread: the shared result is ours
    DayPosition day = DayPositionOf(broken, {});
    ASSERT_EQ(day.stampText.size(), 21u) << s;
    char expected[32];
    std::strftime(expected, sizeof expected, "%b %d %H:%M:%S %Y\n", &broken);
    ASSERT_EQ(day.stampText, expected) << s;
  }
}
