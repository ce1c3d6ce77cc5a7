// Local time by TZ, as glibc reads it on every system: through the C
// library on POSIX, through the zone rules on Windows, whose C library
// knows only US rules.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace platform {

// Local broken-down time of a system time, by TZ.
std::tm LocalTime(int64_t seconds);

// Where local time's offset comes from, in a sysop's words: "TZ" where it
// is set, else the system's own setting ("/etc/localtime", "Windows' zone
// setting").
const char* ZoneSource();

// A TZ that names no zone to be had here (no zone file by that name, no
// rules such as "CET-1CEST,M3.5.0,M10.5.0/3") gives UTC: its text and the
// zone file looked for. Both empty where TZ names a zone, or is not set.
struct UnknownZone {
  std::string setting;
  std::string fileLookedFor;
};
UnknownZone UnknownZoneOfTz();

// The system times whose local time, by TZ, shows these date and time fields
// (tm_isdst is ignored): one as a rule, two in the hour repeated when
// daylight saving ends, none in the hour skipped when it begins.
std::vector<int64_t> TimesOfLocal(const std::tm& local);

}  // namespace platform
