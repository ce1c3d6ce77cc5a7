/*
 * Turns the local time of a log line into seconds since 1970: a stamp without a year first gets
 * one from the dating moment, then the date and time of day are checked, and the zone rules give
 * the candidate instants. A refusal leaves *ours unwritten.
 */
#include "search/prefix_clock.h"

#include <cstdlib>
#include <ctime>

#include "base/calendar.h"

namespace {

bool Refuse(std::string* reason, const char* why) {
  *reason = why;
  return false;
}

}  // namespace

int64_t YearOfPrefix(const PrefixStamp& stamp, int64_t datingMoment) {
  const int64_t latest = datingMoment + kPrefixAfterDatingSeconds;
  const int64_t year = UtcTimeOf(latest).tm_year + int64_t{1900};
  const int64_t inYear = stamp.hour * 3600 + stamp.minute * 60 + stamp.second;
  // Counted from the month's first day, so 29 February of a common year becomes 1 March here;
  // OursAt checks the date itself afterwards.
  const int64_t inThatYear = (DaysSince1970(year, stamp.month, 1) + stamp.day - 1) * kSecondsPerDay + inYear;
  // With a dating moment of 5 January 1993, latest is 7 January, so a 31 December stamp gets 1992.
  return inThatYear <= latest ? year : year - 1;
}

bool OursAt(const PrefixStamp& stamp, const RemoteTime& them, PrefixDating& dating, int64_t* ours,
            std::string* reason) {
  int64_t year = stamp.year != 0 ? stamp.year : YearOfPrefix(stamp, dating.moment);
  if (!DateExists(year, stamp.month, stamp.day)) return Refuse(reason, "the line's date does not exist");
  if (stamp.hour > 23 || stamp.minute > 59 || stamp.second > 59)
    return Refuse(reason, "the line's time of day does not exist");
  LocalTimes times =
      TimesOfLocal(dating.zone, year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second);
  if (times.count == 0)
    return Refuse(reason, "our time of the line does not exist here (a daylight-saving gap)");
  *ours = times.at[0];
  // Strictly nearer wins; on a tie the entry listed first stays.
  for (int k = 1; k < times.count; ++k)
    if (std::llabs(times.at[k] - them.seconds) < std::llabs(*ours - them.seconds)) *ours = times.at[k];
  return true;
}
