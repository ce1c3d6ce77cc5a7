#include "report/stamp.h"

#include "base/calendar.h"
#include "base/format.h"

std::string DateTimeText(const std::tm& local) {
  return Format("%s %s %02d %02d:%02d:%02d %4d\n", kDayNames[(local.tm_wday % 7 + 7) % 7],
                kMonthNames[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, local.tm_year + 1900);
}

// The seconds since and to midnight are those of the real day, not of the
// stamp's hh:mm:ss against 86400: on the days daylight saving begins and
// ends, a day has 23 or 25 hours, and the day switches must not let the
// clock cross into the day before or after.
DayPosition DayPositionOf(const std::tm& local, const LocalDayPlace& place) {
  DayPosition day;
  day.stampText = DateTimeText(local).substr(4);
  day.secondsSinceMidnight = static_cast<int32_t>(place.sinceStart);
  day.secondsToMidnight = static_cast<int32_t>(place.toEnd);
  return day;
}
