/*
 * Converts between calendar dates and seconds since 1970 in integer arithmetic, before 1970 too.
 * Both directions start the year in March, so that a leap day comes last in it, and group years
 * into 400-year eras of 146097 days. UtcTimeOf also calls DaysSince1970 to number the day within
 * the year.
 */
#include "base/calendar.h"

#include "base/format.h"

int64_t DaysSince1970(int64_t year, int month, int day) {
  int64_t y = month < 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted first: year -1 falls in era -1
  // as its year 399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yearOfEra = y - era * 400;
  int64_t m = month < 2 ? month + 10 : month - 2;  // March is 0
  // The fraction yields the days before month m: 31 for April (m 1), 61 for May (m 2).
  int64_t dayOfYear = (153 * m + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

namespace {

// Rounds down for a positive b only: second -1 belongs to day -1, not day 0.
int64_t FloorDivide(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

}  // namespace

// The inverse of DaysSince1970, by eras of 400 years.
std::tm UtcTimeOf(int64_t seconds) {
  int64_t days = FloorDivide(seconds, kSecondsPerDay);
  int64_t second = seconds - days * kSecondsPerDay;
  int64_t z = days + 719468;
  int64_t era = FloorDivide(z, 146097);
  int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days before dividing; the era's last day, 146096, becomes 145999 and so
  // stays in year 399.
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // from March
  int64_t m = (5 * dayOfYear + 2) / 153;
  int64_t day = dayOfYear - (153 * m + 2) / 5 + 1;
  int64_t month = m < 10 ? m + 2 : m - 10;  // January is 0
  int64_t year = yearOfEra + era * 400 + (month < 2 ? 1 : 0);
  std::tm t{};
  t.tm_year = static_cast<int>(year - 1900);
  t.tm_mon = static_cast<int>(month);
  t.tm_mday = static_cast<int>(day);
  t.tm_hour = static_cast<int>(second / 3600);
  t.tm_min = static_cast<int>(second / 60 % 60);
  t.tm_sec = static_cast<int>(second % 60);
  t.tm_wday = static_cast<int>(days + 4 - FloorDivide(days + 4, 7) * 7);  // 1970-01-01 was a Thursday
  t.tm_yday = static_cast<int>(days - DaysSince1970(year, 0, 1));
  return t;
}

int64_t SecondsOfUtcFields(const std::tm& fields) {
  return DaysSince1970(int64_t{fields.tm_year} + 1900, fields.tm_mon, fields.tm_mday) * kSecondsPerDay +
         int64_t{fields.tm_hour} * 3600 + int64_t{fields.tm_min} * 60 + fields.tm_sec;
}

std::string DateAndTimeText(const std::tm& t) {
  return Format("%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(t.tm_year) + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}
