#include "report/stamp.h"

#include "base/calendar.h"
#include "base/format.h"

namespace {

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }
int TwoDigits(const std::string& text, size_t at) { return Digit(text[at]) * 10 + Digit(text[at + 1]); }

}  // namespace

std::string DateTimeText(const std::tm& local) {
  return Format("%s %s %02d %02d:%02d:%02d %4d\n", kDayNames[(local.tm_wday % 7 + 7) % 7],
                kMonthNames[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, local.tm_year + 1900);
}

// The time of day is read back from the stamp's own hh:mm:ss, so the stamp
// shown and the position kept can never disagree.
DayPosition DayPositionOf(const std::tm& local) {
  DayPosition day;
  day.stampText = DateTimeText(local).substr(4);
  const std::string& s = day.stampText;
  day.secondsSinceMidnight = TwoDigits(s, 7) * 3600 + TwoDigits(s, 10) * 60 + TwoDigits(s, 13);
  day.secondsToMidnight = kSecondsPerDay - day.secondsSinceMidnight;
  return day;
}
