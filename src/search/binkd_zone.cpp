#include "search/binkd_zone.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/calendar.h"
#include "base/files.h"
#include "base/format.h"
#include "base/system_clock.h"
#include "platform/local_time.h"
#include "search/binkd_rules.h"
#include "search/remote_time.h"

namespace {

constexpr int64_t kQuarterHourSeconds = 900;

int64_t SecondsOfFields(int64_t year, int month, int day, int hour, int minute, int second) {
  return DaysSince1970(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// The prefix's fields as if they were UTC, in the year a scan gives it
// when the log is dated by its time of change; false for a date or a time
// of day that does not exist.
bool PrefixNear(const BinkdLine& line, int64_t modified, int64_t* prefix) {
  const PrefixStamp& s = line.stamp;
  if (s.hour > 23 || s.minute > 59 || s.second > 59) return false;
  int64_t year = YearOfPrefix(s, modified);
  if (!DateExists(year, s.month, s.day)) return false;
  *prefix = SecondsOfFields(year, s.month, s.day, s.hour, s.minute, s.second);
  return true;
}

// TZ's offset at the moment: its local fields read as if they were UTC,
// less the moment.
int64_t OurOffsetAt(int64_t seconds) {
  std::tm local = LocalTimeOf(seconds);
  return SecondsOfFields(local.tm_year + 1900LL, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec) -
         seconds;
}

// The nearest whole number of quarter hours, in seconds.
int64_t NearestQuarterHour(int64_t seconds) {
  int64_t half = kQuarterHourSeconds / 2;
  int64_t quarters =
      seconds >= 0 ? (seconds + half) / kQuarterHourSeconds : -((half - seconds) / kQuarterHourSeconds);
  return quarters * kQuarterHourSeconds;
}

}  // namespace

LogEnding ReadLogEnding(platform::FileHandle file, uint64_t size, int64_t modified) {
  LogEnding ending;
  size_t tail = static_cast<size_t>(std::min<uint64_t>(size, kLogEndingBytes));
  if (tail == 0) return ending;
  // One byte more than the tail: a file longer than it was is not the one
  // whose time of change is known.
  std::vector<char> bytes(tail + 1);
  int64_t got = platform::ReadSomeAt(file, bytes.data(), bytes.size(), size - tail);
  if (got != static_cast<int64_t>(tail) || bytes[tail - 1] != '\n') return ending;
  std::string_view text(bytes.data(), tail - 1);
  size_t newline = text.rfind('\n');
  if (newline == std::string_view::npos && tail < size) return ending;  // the line began before the tail
  ending.lastLine = std::string(text.substr(newline == std::string_view::npos ? 0 : newline + 1));
  ending.modified = modified;
  ending.known = true;
  return ending;
}

int64_t DatingMomentOf(const LogEnding& ending, int64_t now) {
  BinkdLine line;
  int64_t prefix = 0;
  if (!ending.known || !ReadBinkdLine(ending.lastLine, line) || !PrefixNear(line, ending.modified, &prefix))
    return now;
  return std::llabs(prefix - ending.modified) <= kPrefixAfterDatingSeconds ? ending.modified : now;
}

int64_t DatingMomentOfLog(platform::FileHandle log) {
  platform::FileStatus status;
  LogEnding ending;
  if (platform::StatusOfFile(log, &status) && status.size >= 0)
    ending = ReadLogEnding(log, static_cast<uint64_t>(status.size), status.modifiedSeconds);
  return DatingMomentOf(ending, SystemTimeOf(CurrentTime()));
}

ZoneCheck CheckBinkdZone(const LogEnding& ending) {
  ZoneCheck check;
  BinkdLine line;
  int64_t prefix = 0;
  if (!ending.known || !ReadBinkdLine(ending.lastLine, line) || !PrefixNear(line, ending.modified, &prefix))
    return check;
  int64_t apart = prefix - ending.modified;
  int64_t offset = NearestQuarterHour(apart);
  if (std::llabs(apart - offset) > kZoneSlackSeconds || std::llabs(offset) > kZoneOffsetMaxSeconds)
    return check;
  check.told = true;
  check.binkdEast = offset;
  check.oursEast = OurOffsetAt(ending.modified);
  return check;
}

std::string UtcOffsetText(int64_t east) {
  uint64_t magnitude = static_cast<uint64_t>(std::llabs(east));
  std::string text =
      Format("UTC%c%02" PRIu64 ":%02" PRIu64, east < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
  if (magnitude % 60 != 0) text += Format(":%02" PRIu64, magnitude % 60);
  return text;
}

std::string ZoneMismatchText(const ZoneCheck& check, std::string_view logName) {
  return std::string(logName) + " was written at " + UtcOffsetText(check.binkdEast) + ", " +
         platform::ZoneSource() + " here gives " + UtcOffsetText(check.oursEast) +
         ": run merol with binkd's TZ";
}
