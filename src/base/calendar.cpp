#include "base/calendar.h"

int64_t DaysSince1970(int64_t year, int month, int day) {
  int64_t y = month < 2 ? year - 1 : year;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yearOfEra = y - era * 400;
  int64_t m = month < 2 ? month + 10 : month - 2;  // March is 0
  int64_t dayOfYear = (153 * m + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}
