// Local time without the C library's zone code, for a system whose C
// library cannot read zone names or TZ rules (the Windows runtime knows only
// US rules). Plain C++: the zone comes from a TZ text, a zone file or a
// system's own yearly rules, and reads as glibc reads the same zone, so a
// run's stamps and times agree on every system.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The offset from UTC in force at a moment, in seconds east, and whether it
// is daylight saving time.
struct ZoneReading {
  int32_t offset = 0;
  bool dst = false;
};

// The day and time of one change in a year, as a TZ text writes it: "Jn"
// (day 1..365, February 29 never counted), "n" (day 0..365 from January 1)
// or "Mm.w.d" (weekday d of week w of month m, week 5 the last).
struct ZoneChange {
  enum Kind { kDayOfYear, kJulianDay, kMonthWeek };
  Kind kind = kDayOfYear;
  int day = 0, week = 0, month = 0;
  int32_t seconds = 0;  // local time of the change, may lie outside the day
};

// Standard time, and daylight saving time from `start` to `end` each year.
struct ZoneRule {
  ZoneReading standard;
  ZoneReading daylight;
  ZoneChange start, end;
  bool hasDaylight = false;
  // glibc counts a year before 1970 from the start of 1970, which puts
  // those years' changes at 1970's dates; TZ texts read so to agree with it.
  bool earlyYearsAs1970 = false;
};

// A zone file's table of changes, and the rule for the times after it.
struct ZoneTable {
  std::vector<int64_t> changes;       // in time order
  std::vector<uint8_t> readingAfter;  // per change, an index into readings
  std::vector<ZoneReading> readings;
  std::optional<ZoneRule> later;
};

struct Zone {
  bool fromTable = false;
  ZoneRule rule;  // the zone when not from a table
  ZoneTable table;
  // The setting named no zone: no zone file by that name, no rules, and no
  // name of UTC itself; the zone is then UTC. The file looked for, then.
  bool unknown = false;
  std::string fileLookedFor;
};

// A TZ text of rules such as "CET-1CEST,M3.5.0,M10.5.0/3": what it says,
// read as glibc reads it, with UTC where it says nothing readable.
ZoneRule ZoneRuleOf(std::string_view text);

// A zone file (TZif versions 1 to 3, the 64-bit table where there is one);
// none when the bytes are not a well-formed one, changes out of order
// included. Leap seconds are left out
// (glibc counts them in the right/ zones).
std::optional<ZoneTable> ZoneTableOf(std::string_view bytes);

// The zone a set TZ names: a zone file by name (a leading ':' dropped,
// relative to `directory` unless the name is absolute), else a TZ text of
// rules, else UTC (unknown, unless the setting names UTC).
Zone ZoneOfSetting(std::string_view tz, const std::string& directory);

ZoneReading ReadingAt(const Zone& zone, int64_t seconds);
ZoneReading RuleReadingAt(const ZoneRule& rule, int64_t seconds);

// The UTC year of a moment.
int64_t YearOf(int64_t seconds);

// The broken-down local time of a moment at a reading's offset; all zero
// where the year does not fit in the fields, as localtime_r then gives none.
std::tm LocalFieldsOf(int64_t seconds, ZoneReading reading);

// The moments whose local time shows the fields of `local` (tm_isdst
// ignored): none, one or two, a standard time's before a daylight saving
// time's (the order mktime gives, asked for standard time first), else the
// earlier first. `offsets` must hold every
// offset the zone takes within a day or so of that local time; `readingAt`
// says the zone's reading of a moment.
template <typename ReadingAtMoment>
std::vector<int64_t> MomentsShowing(const std::tm& local, const std::vector<int32_t>& offsets,
                                    ReadingAtMoment readingAt);

// The local time of `local`'s fields counted as if it were UTC; none where
// a field lies too far out to count.
std::optional<int64_t> LocalSecondsOf(const std::tm& local);
bool SameLocalFields(const std::tm& a, const std::tm& b);

template <typename ReadingAtMoment>
std::vector<int64_t> MomentsShowing(const std::tm& local, const std::vector<int32_t>& offsets,
                                    ReadingAtMoment readingAt) {
  std::vector<int64_t> moments;
  std::vector<std::pair<bool, int64_t>> found;  // daylight saving, moment
  std::optional<int64_t> asUtc = LocalSecondsOf(local);
  if (!asUtc) return moments;
  for (int32_t offset : offsets) {
    int64_t moment = *asUtc - offset;
    ZoneReading reading = readingAt(moment);
    if (reading.offset != offset || !SameLocalFields(LocalFieldsOf(moment, reading), local)) continue;
    bool known = false;
    for (const auto& m : found) known = known || m.second == moment;
    if (!known) found.push_back({reading.dst, moment});
  }
  std::sort(found.begin(), found.end());
  for (const auto& m : found) moments.push_back(m.second);
  return moments;
}

// Every offset a zone takes within two days of a local time counted as UTC.
std::vector<int32_t> OffsetsNear(const Zone& zone, int64_t localAsUtc);

}  // namespace platform
