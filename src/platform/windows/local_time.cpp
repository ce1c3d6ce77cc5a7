// Local time on Windows. The C runtime's TZ knows only US rules and no zone
// names, so a set TZ is read here as glibc reads it: a zone file from TZDIR
// (else the zoneinfo folder beside the program), else a TZ text of rules.
// Without TZ the zone is Windows' own, year by year as Windows keeps it.
#include "platform/local_time.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/zone_rules.h"

namespace platform {

namespace {

bool ValidDate(const SYSTEMTIME& d) {
  return d.wMonth >= 1 && d.wMonth <= 12 && d.wHour < 24 && d.wMinute < 60 && d.wSecond < 60 &&
         (d.wYear != 0 ? d.wDay >= 1 && d.wDay <= 31 : d.wDay >= 1 && d.wDay <= 5 && d.wDayOfWeek <= 6);
}

// A change as Windows writes it: a weekday of a week of a month, or, with a
// year, a date; the time a change at 23:59:59.999 means is the next second.
ZoneChange ChangeOf(const SYSTEMTIME& d) {
  ZoneChange change;
  change.seconds = d.wHour * 3600 + d.wMinute * 60 + d.wSecond + (d.wMilliseconds > 0 ? 1 : 0);
  if (d.wYear == 0) {
    change.kind = ZoneChange::kMonthWeek;
    change.month = d.wMonth;
    change.week = d.wDay;
    change.day = d.wDayOfWeek;
    return change;
  }
  static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  bool leap = d.wYear % 4 == 0 && (d.wYear % 100 != 0 || d.wYear % 400 == 0);
  change.kind = ZoneChange::kDayOfYear;
  change.day = kDaysBefore[d.wMonth - 1] + d.wDay - 1 + (leap && d.wMonth > 2);
  return change;
}

// Windows' biases are minutes west: UTC = local time + bias.
ZoneRule RuleOf(const TIME_ZONE_INFORMATION& info, bool daylightDisabled) {
  ZoneRule rule;
  rule.standard.offset = -(info.Bias + info.StandardBias) * 60;
  rule.daylight = {-(info.Bias + info.DaylightBias) * 60, true};
  rule.hasDaylight = !daylightDisabled && ValidDate(info.DaylightDate) && ValidDate(info.StandardDate);
  if (rule.hasDaylight) {
    rule.start = ChangeOf(info.DaylightDate);
    rule.end = ChangeOf(info.StandardDate);
  }
  return rule;
}

struct OwnZone {
  bool read = false;
  bool known = false;
  DYNAMIC_TIME_ZONE_INFORMATION info{};
  struct Year {
    bool filled = false;
    int64_t year = 0;
    ZoneRule rule;
  };
  std::array<Year, 8> years;
};

// Windows' rules for a year; its calendar runs from 1601 to 30827.
const ZoneRule& OwnRuleOf(OwnZone& own, int64_t year) {
  if (!own.read) {
    own.read = true;
    own.known = GetDynamicTimeZoneInformation(&own.info) != TIME_ZONE_ID_INVALID;
  }
  year = year < 1601 ? 1601 : year > 30827 ? 30827 : year;
  OwnZone::Year& slot = own.years[static_cast<size_t>(year) % own.years.size()];
  if (slot.filled && slot.year == year) return slot.rule;
  slot.filled = true;
  slot.year = year;
  slot.rule = ZoneRule{};
  if (!own.known) return slot.rule;
  TIME_ZONE_INFORMATION info{};
  const TIME_ZONE_INFORMATION* base = reinterpret_cast<const TIME_ZONE_INFORMATION*>(&own.info);
  bool forYear = GetTimeZoneInformationForYear(static_cast<USHORT>(year), &own.info, &info) != 0;
  slot.rule = RuleOf(forYear ? info : *base, own.info.DynamicDaylightTimeDisabled != 0);
  return slot.rule;
}

OwnZone& Own() {
  static OwnZone own;
  return own;
}

ZoneReading OwnReadingAt(int64_t seconds) {
  return RuleReadingAt(OwnRuleOf(Own(), YearOf(seconds)), seconds);
}

std::string ZoneDirectory() {
  const char* set = std::getenv("TZDIR");
  if (set && *set) return set;
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string program(path, length > 0 && length < MAX_PATH ? length : 0);
  size_t slash = program.find_last_of("\\/");
  return (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "\\zoneinfo";
}

// The zone TZ names, read again only when TZ changes.
const Zone* SetZone() {
  const char* tz = std::getenv("TZ");
  if (!tz || !*tz) return nullptr;
  static std::string held;
  static Zone zone;
  static bool filled = false;
  if (!filled || held != tz) {
    held = tz;
    zone = ZoneOfSetting(held, ZoneDirectory());
    filled = true;
  }
  return &zone;
}

}  // namespace

const char* ZoneSource() { return SetZone() ? "TZ" : "Windows' zone setting"; }

UnknownZone UnknownZoneOfTz() {
  const Zone* zone = SetZone();
  if (!zone || !zone->unknown) return {};
  return {std::getenv("TZ"), zone->fileLookedFor};
}

std::tm LocalTime(int64_t seconds) {
  if (const Zone* zone = SetZone()) return LocalFieldsOf(seconds, ReadingAt(*zone, seconds));
  return LocalFieldsOf(seconds, OwnReadingAt(seconds));
}

// Windows' own conversion back (TzSpecificLocalTimeToSystemTimeEx) answers
// one time in the doubled hour and makes one up in the skipped hour, so the
// times are found from the zone's readings instead: every offset it takes
// near the local time, kept where the moment it gives reads back the same.
std::vector<int64_t> TimesOfLocal(const std::tm& local) {
  if (const Zone* zone = SetZone()) {
    std::optional<int64_t> asUtc = LocalSecondsOf(local);
    if (!asUtc) return {};
    return MomentsShowing(local, OffsetsNear(*zone, *asUtc),
                          [zone](int64_t moment) { return ReadingAt(*zone, moment); });
  }
  std::vector<int32_t> offsets;
  int64_t year = int64_t{local.tm_year} + 1900;
  for (int64_t y = year - 1; y <= year + 1; ++y) {
    const ZoneRule& rule = OwnRuleOf(Own(), y);
    for (int32_t offset : {rule.standard.offset, rule.daylight.offset})
      if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) offsets.push_back(offset);
  }
  return MomentsShowing(local, offsets, OwnReadingAt);
}

}  // namespace platform
