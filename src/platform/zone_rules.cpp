/*
 * Turns a TZ setting into a Zone and converts between moments and local fields with integer
 * arithmetic alone, keeping no state between calls. ZoneOfSetting tries a zone file first, which
 * ZoneTableOf walks with one cursor, and only then reads the setting as rule text through
 * ReadRules. ReadingAt picks the offset for a moment, from the table up to its last change and
 * from a yearly rule after it, and LocalFieldsOf applies that offset. For the way back,
 * LocalSecondsOf and OffsetsNear give MomentsShowing the local time and the offsets to try.
 */
#include "platform/zone_rules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Beyond this a moment's year no longer fits the fields, and day counts
// times a day stay well inside 64 bits up to it.
constexpr int64_t kFarSeconds = int64_t{1} << 61;
// A zone file larger than this is no zone file (TZ may name /dev/zero).
constexpr size_t kZoneFileLimit = 1 << 20;

// Rounds down where C++ division rounds towards zero, so second -1 falls on day -1 and not on day
// 0. The divisors used here are positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

bool IsLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days from 1970-01-01 of a proleptic Gregorian date, month 1..12.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 thus counts in year
  // 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2;
  int64_t era = FloorDiv(year, 400);
  int64_t yoe = year - era * 400;
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day;  // 1..12, 1..31
};

// The inverse of DaysFromCivil, over the same March-based years and eras of 146097 days.
Civil CivilFromDays(int64_t days) {
  days += 719468;
  int64_t era = FloorDiv(days, 146097);
  int64_t doe = days - era * 146097;
  // The corrections take the leap days out before dividing. The era's last day, 146096, becomes
  // 145999 and gives year 399; a plain division by 365 would give 400.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days from January 1 to the change's day in `year`.
int64_t ChangeDayInYear(const ZoneChange& change, int64_t year) {
  switch (change.kind) {
    case ZoneChange::kJulianDay:
      // Day 60 is March 1 in each year, so from there on a leap year adds the skipped February 29:
      // index 59 in 2023, 60 in 2024.
      return change.day - 1 + (change.day >= 60 && IsLeap(year));
    case ZoneChange::kDayOfYear:
      return change.day;
    case ZoneChange::kMonthWeek: {
      int64_t first = DaysFromCivil(year, change.month, 1);
      int weekdayOfFirst = static_cast<int>((first % 7 + 11) % 7);  // 1970-01-01 was a Thursday
      int day = change.day - weekdayOfFirst;
      // Now `day` is the month's first such weekday, counted from 0. For M3.5.0 in 2024, March 1
      // is a Friday (5), so 0 - 5 + 7 = 2, and the loop below steps 9, 16, 23, 30: March 31. The
      // length check stops week 5 at the fourth where there is no fifth.
      if (day < 0) day += 7;
      int length = kMonthDays[IsLeap(year)][change.month - 1];
      for (int week = 1; week < change.week && day + 7 < length; ++week) day += 7;
      return first - DaysFromCivil(year, 1, 1) + day;
    }
  }
  return 0;
}

// The change is written in the local time in force before it, so that offset is taken off: 02:00
// on the day at offset 3600 is 01:00 UTC.
int64_t ChangeMoment(const ZoneChange& change, int64_t year, int32_t offsetBefore, bool earlyYearsAs1970) {
  int64_t yearStart = earlyYearsAs1970 && year < 1970 ? 0 : DaysFromCivil(year, 1, 1);
  return (yearStart + ChangeDayInYear(change, year)) * kSecondsPerDay + change.seconds - offsetBefore;
}

// ---- TZ texts, read as glibc's tzset reads them, quirks included.

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%hu" of sscanf: blanks, a sign, digits; the value wraps to 16 bits.
bool ScanShort(const char*& p, unsigned* value) {
  // Works on a copy, so a failed scan leaves the caller's pointer where it was.
  const char* q = p;
  while (IsSpace(*q)) ++q;
  bool negative = *q == '-';
  if (*q == '+' || *q == '-') ++q;
  if (!IsDigit(*q)) return false;
  unsigned long long v = 0;
  for (; IsDigit(*q); ++q) v = v > ULLONG_MAX / 10 ? ULLONG_MAX : v * 10 + static_cast<unsigned>(*q - '0');
  if (v > ULONG_MAX) v = ULONG_MAX;
  // The minus wraps as in unsigned arithmetic: "-1" leaves 65535 after the mask. ReadOffset then
  // clamps it, and the range check of an M rule refuses it.
  if (negative) v = 0 - v;
  *value = static_cast<unsigned>(v & 0xFFFF);
  p = q;
  return true;
}

// sscanf(p, "%hu%n:%hu%n:%hu%n", ...): how many were read, and where the
// last one read ends.
int ScanClock(const char* p, unsigned fields[3], const char** end) {
  // Fields not read keep the values the caller put in them. In "2:" one field is read and `end`
  // stays on the colon, for the caller to judge.
  int read = 0;
  *end = p;
  while (read < 3) {
    if (read > 0) {
      if (*p != ':') break;
      ++p;
    }
    if (!ScanShort(p, &fields[read])) break;
    ++read;
    *end = p;
  }
  return read;
}

// Takes three or more letters, or a quoted name such as <+03> whose inside has at least three
// letters, digits or signs. The pointer moves only on success.
bool ReadName(const char*& p) {
  const char* q = p;
  while (IsLetter(*q)) ++q;
  if (q - p >= 3) {
    p = q;
    return true;
  }
  q = p;
  if (*q++ != '<') return false;
  const char* start = q;
  while (IsLetter(*q) || IsDigit(*q) || *q == '+' || *q == '-') ++q;
  if (*q != '>' || q - start < 3) return false;
  p = q + 1;
  return true;
}

// An offset as the text writes it, hours west; the result is seconds east.
bool ReadOffset(const char*& p, bool forDaylight, int32_t* offset, int32_t standard) {
  if (!forDaylight && *p != '+' && *p != '-' && !IsDigit(*p)) return false;
  // The text counts west as positive, the result east, so the sign turns: "CET-1" gives 3600 and
  // "EST5" gives -18000.
  int32_t sign = -1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? 1 : -1;
  unsigned f[3] = {0, 0, 0};
  const char* end;
  if (ScanClock(p, f, &end) > 0) {
    *offset = sign * static_cast<int32_t>(std::min(f[2], 59u) + std::min(f[1], 59u) * 60 +
                                          std::min(f[0], 24u) * 3600);
  } else if (!forDaylight) {
    *offset = 0;
    return false;
  } else {
    *offset = standard + 3600;
  }
  // Where a daylight name has no offset, nothing was scanned and `end` equals `p`, so the comma
  // that follows is left for ReadChange.
  p = end;
  return true;
}

// On failure the pointer stays, but `change` may already be partly written.
bool ReadChange(const char*& p, ZoneChange* change, bool isStart) {
  const char* q = p;
  if (*q == ',') ++q;
  if (*q == 'J' || IsDigit(*q)) {
    change->kind = *q == 'J' ? ZoneChange::kJulianDay : ZoneChange::kDayOfYear;
    if (change->kind == ZoneChange::kJulianDay && !IsDigit(*++q)) return false;
    unsigned long long day = 0;
    // Capping at 1000 keeps a long run of digits from overflowing while it still fails the 365
    // check.
    for (; IsDigit(*q); ++q)
      day = std::min<unsigned long long>(day * 10 + static_cast<unsigned>(*q - '0'), 1000);
    if (day > 365 || (change->kind == ZoneChange::kJulianDay && day == 0)) return false;
    change->day = static_cast<int>(day);
  } else if (*q == 'M') {
    ++q;
    unsigned m, w, d;
    if (!ScanShort(q, &m) || *q++ != '.' || !ScanShort(q, &w) || *q++ != '.' || !ScanShort(q, &d))
      return false;
    if (m < 1 || m > 12 || w < 1 || w > 5 || d > 6) return false;
    *change = {ZoneChange::kMonthWeek, static_cast<int>(d), static_cast<int>(w), static_cast<int>(m), 0};
  } else if (*q == '\0') {
    // No rule given: the US rules since 2007, as glibc assumes where no
    // posixrules file is installed (with one, it takes that file's changes).
    *change = {ZoneChange::kMonthWeek, 0, isStart ? 2 : 1, isStart ? 3 : 11, 0};
  } else {
    return false;
  }
  if (*q != '\0' && *q != '/' && *q != ',') return false;
  change->seconds = 2 * 3600;
  if (*q == '/') {
    ++q;
    if (*q == '\0') return false;
    // The minus is taken here because ScanShort would wrap it. "/-1" gives -3600, which is 23:00
    // on the day before.
    bool negative = *q == '-';
    q += negative;
    // Hour 2 is preset, so a time that cannot be scanned still means 02:00, while "/3" gives
    // 10800.
    unsigned f[3] = {2, 0, 0};
    const char* end;
    ScanClock(q, f, &end);
    q = end;
    // The hours are not clamped, but three 16-bit fields reach at most 239923635 seconds, well
    // inside 32 bits.
    int32_t seconds = static_cast<int32_t>(f[0] * 3600 + f[1] * 60 + f[2]);
    change->seconds = negative ? -seconds : seconds;
  }
  p = q;
  return true;
}

// ---- Zone files.

struct Bytes {
  std::string_view data;
  size_t at = 0;
  // Read does no bounds check of its own: each run of reads must be covered by a Has first. `at`
  // must not pass the end, or the subtraction wraps.
  bool Has(uint64_t n) const { return n <= data.size() - at; }
  uint64_t Read(int width) {
    uint64_t v = 0;
    for (int k = 0; k < width; ++k) v = v << 8 | static_cast<uint8_t>(data[at++]);
    return v;
  }
};

struct Counts {
  uint64_t utc, standard, leaps, changes, readings, chars;
};

std::optional<Counts> ReadHeader(Bytes& in, char* version) {
  if (!in.Has(44) || in.data.substr(in.at, 4) != "TZif") return std::nullopt;
  *version = in.data[in.at + 4];
  // Skips the magic, the version byte and 15 reserved bytes; the six counts that follow complete
  // the 44 checked above.
  in.at += 20;
  Counts c;
  c.utc = in.Read(4);
  c.standard = in.Read(4);
  c.leaps = in.Read(4);
  c.changes = in.Read(4);
  c.readings = in.Read(4);
  c.chars = in.Read(4);
  return c;
}

// Each change takes a time and a one-byte index, each reading 6 bytes. The counts come from 32-bit
// fields, so the 64-bit sum cannot overflow.
uint64_t BodySize(const Counts& c, int width) {
  return c.changes * (width + 1) + c.readings * 6 + c.chars + c.leaps * (width + 4) + c.standard + c.utc;
}

int64_t Signed(uint64_t v, int width) {
  if (width == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
  return static_cast<int64_t>(v);
}

// None where the text does not begin with a name and an offset.
std::optional<ZoneRule> ReadRules(std::string_view text) {
  // The readers stop at a terminating NUL, which a string_view need not have.
  std::string held(text);
  const char* p = held.c_str();
  ZoneRule rule;
  rule.earlyYearsAs1970 = true;
  if (!ReadName(p) || !ReadOffset(p, false, &rule.standard.offset, 0)) return std::nullopt;
  rule.daylight.dst = true;
  if (*p == '\0') return rule;
  rule.hasDaylight = true;
  if (ReadName(p)) ReadOffset(p, true, &rule.daylight.offset, rule.standard.offset);
  // Each call sees the end of the text in "EST5EDT" and fills in its own default change. The end
  // is tried only if the start was read.
  if (ReadChange(p, &rule.start, true)) ReadChange(p, &rule.end, false);
  return rule;
}

// Names that mean UTC: a system without their zone files reads them as UTC
// all the same.
bool NamesUtc(std::string_view name) {
  if (name.substr(0, 4) == "Etc/") name.remove_prefix(4);
  for (std::string_view utc : {"UTC", "UCT", "GMT", "Universal", "Zulu", "Greenwich"})
    if (name == utc) return true;
  return false;
}

}  // namespace

ZoneRule ZoneRuleOf(std::string_view text) { return ReadRules(text).value_or(ZoneRule{}); }

std::optional<ZoneTable> ZoneTableOf(std::string_view bytes) {
  Bytes in{bytes};
  char version;
  std::optional<Counts> c = ReadHeader(in, &version);
  int width = 4;
  if (c && version != '\0') {
    if (!in.Has(BodySize(*c, 4))) return std::nullopt;
    // The first block holds 32-bit times; it is skipped for the second header and its 64-bit
    // block.
    in.at += BodySize(*c, 4);
    c = ReadHeader(in, &version);
    width = 8;
  }
  // At least one reading lets ReadingAt use front(), and at most 256 suits the one-byte indexes.
  // The size check covers all reads below.
  if (!c || c->readings == 0 || c->readings > 256 || !in.Has(BodySize(*c, width))) return std::nullopt;
  ZoneTable table;
  for (uint64_t k = 0; k < c->changes; ++k) {
    table.changes.push_back(Signed(in.Read(width), width));
    // Out of order the table cannot be searched (glibc searches it anyway).
    if (k > 0 && table.changes[k] <= table.changes[k - 1]) return std::nullopt;
  }
  for (uint64_t k = 0; k < c->changes; ++k) {
    table.readingAfter.push_back(static_cast<uint8_t>(in.Read(1)));
    // Checked here because ReadingAt indexes the readings without a check.
    if (table.readingAfter.back() >= c->readings) return std::nullopt;
  }
  for (uint64_t k = 0; k < c->readings; ++k) {
    ZoneReading r;
    r.offset = static_cast<int32_t>(static_cast<uint32_t>(in.Read(4)));
    uint64_t dst = in.Read(1);
    in.Read(1);  // the abbreviation
    if (dst > 1) return std::nullopt;
    r.dst = dst == 1;
    table.readings.push_back(r);
  }
  in.at += c->chars + c->leaps * (width + 4) + c->standard + c->utc;
  std::string_view footer = bytes.substr(in.at);
  // The footer is a rule text between two newlines. If it is empty, the last change's reading
  // holds from then on.
  if (width == 8 && footer.size() >= 2 && footer[0] == '\n') {
    std::string_view text = footer.substr(1, footer.size() - 2);
    if (!text.empty()) table.later = ZoneRuleOf(text);
  }
  return table;
}

Zone ZoneOfSetting(std::string_view tz, const std::string& directory) {
  if (!tz.empty() && tz[0] == ':') tz.remove_prefix(1);
  Zone zone;
  if (tz.empty()) return zone;
  bool absolute = tz[0] == '/' || tz[0] == '\\' || (tz.size() > 1 && tz[1] == ':');
  std::string path = absolute ? std::string(tz) : directory + "/" + std::string(tz);
  std::ifstream file(path, std::ios::binary);
  if (file) {
    std::string bytes;
    // One byte beyond the limit is enough to tell a file that is too large without reading it all.
    bytes.resize(kZoneFileLimit + 1);
    file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() <= kZoneFileLimit) {
      if (std::optional<ZoneTable> table = ZoneTableOf(bytes)) {
        zone.fromTable = true;
        zone.table = std::move(*table);
        return zone;
      }
    }
  }
  std::optional<ZoneRule> rule = ReadRules(tz);
  zone.rule = rule.value_or(ZoneRule{});
  // Reached when the file is missing, too large or malformed; a setting that reads as rules or
  // names UTC still counts as known.
  zone.unknown = !rule && !NamesUtc(tz);
  zone.fileLookedFor = path;
  return zone;
}

int64_t YearOf(int64_t seconds) { return CivilFromDays(FloorDiv(seconds, kSecondsPerDay)).year; }

ZoneReading RuleReadingAt(const ZoneRule& rule, int64_t seconds) {
  if (!rule.hasDaylight || seconds < -kFarSeconds || seconds > kFarSeconds) return rule.standard;
  int64_t year = YearOf(seconds);
  // The start is counted at the standard offset and the end at the daylight one, each being the
  // offset in force just before that change.
  int64_t start = ChangeMoment(rule.start, year, rule.standard.offset, rule.earlyYearsAs1970);
  int64_t end = ChangeMoment(rule.end, year, rule.daylight.offset, rule.earlyYearsAs1970);
  // Where the start falls after the end, daylight saving spans the new year.
  bool inDaylight = start > end ? seconds < end || seconds >= start : seconds >= start && seconds < end;
  return inDaylight ? rule.daylight : rule.standard;
}

ZoneReading ReadingAt(const Zone& zone, int64_t seconds) {
  if (!zone.fromTable) return RuleReadingAt(zone.rule, seconds);
  const ZoneTable& t = zone.table;
  if (t.changes.empty() || seconds < t.changes.front()) {
    // Before the table: its first standard time, as glibc takes it.
    for (const ZoneReading& r : t.readings)
      if (!r.dst) return r;
    return t.readings.front();
  }
  if (seconds >= t.changes.back()) {
    if (t.later) return RuleReadingAt(*t.later, seconds);
    return t.readings[t.readingAfter.back()];
  }
  // Finds the first change after the moment, so a change counts from its own second. The checks
  // above put `next` between 1 and the last index.
  size_t next =
      static_cast<size_t>(std::upper_bound(t.changes.begin(), t.changes.end(), seconds) - t.changes.begin());
  return t.readings[t.readingAfter[next - 1]];
}

std::tm LocalFieldsOf(int64_t seconds, ZoneReading reading) {
  std::tm fields{};
  // The zero fields have day 0, which no date has, so they cannot match a local time that
  // LocalSecondsOf accepts.
  if (seconds < -kFarSeconds || seconds > kFarSeconds) return fields;
  int64_t local = seconds + reading.offset;
  int64_t days = FloorDiv(local, kSecondsPerDay);
  int64_t second = local - days * kSecondsPerDay;
  Civil date = CivilFromDays(days);
  if (date.year - 1900 < INT_MIN || date.year - 1900 > INT_MAX) return fields;
  fields.tm_year = static_cast<int>(date.year - 1900);
  fields.tm_mon = date.month - 1;
  fields.tm_mday = date.day;
  fields.tm_hour = static_cast<int>(second / 3600);
  fields.tm_min = static_cast<int>(second / 60 % 60);
  fields.tm_sec = static_cast<int>(second % 60);
  fields.tm_wday = static_cast<int>((days % 7 + 11) % 7);
  fields.tm_yday = static_cast<int>(days - DaysFromCivil(date.year, 1, 1));
  fields.tm_isdst = reading.dst ? 1 : 0;
  return fields;
}

std::optional<int64_t> LocalSecondsOf(const std::tm& local) {
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour < 0 ||
      local.tm_hour > 23 || local.tm_min < 0 || local.tm_min > 59 || local.tm_sec < 0 || local.tm_sec > 59)
    return std::nullopt;
  // A day past the month's end runs on: February 31, 2023 counts as March 3. MomentsShowing then
  // finds other fields and drops it.
  int64_t days = DaysFromCivil(int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday);
  return days * kSecondsPerDay + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

bool SameLocalFields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

std::vector<int32_t> OffsetsNear(const Zone& zone, int64_t localAsUtc) {
  std::vector<int32_t> offsets;
  auto add = [&offsets](int32_t offset) {
    if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) offsets.push_back(offset);
  };
  auto addRule = [&add](const ZoneRule& rule) {
    add(rule.standard.offset);
    add(rule.daylight.offset);
  };
  // Both offsets are given even without daylight saving; MomentsShowing discards one that is not
  // in force.
  if (!zone.fromTable) {
    addRule(zone.rule);
    return offsets;
  }
  const ZoneTable& t = zone.table;
  // The local time differs from the true moment by the offset itself, so the window widens by the
  // largest one: 172800 + 3600 = 176400 for one hour.
  int64_t reach = 2 * kSecondsPerDay;
  for (const ZoneReading& r : t.readings)
    reach = std::max(reach, 2 * kSecondsPerDay + std::abs(int64_t{r.offset}));
  int64_t from = localAsUtc - reach, to = localAsUtc + reach;
  // The offset in force as the window opens, needed when no change falls inside it.
  add(ReadingAt(zone, from).offset);
  auto first = std::upper_bound(t.changes.begin(), t.changes.end(), from);
  for (auto at = first; at != t.changes.end() && *at <= to; ++at)
    add(t.readings[t.readingAfter[static_cast<size_t>(at - t.changes.begin())]].offset);
  if (t.later && !t.changes.empty() && to >= t.changes.back()) addRule(*t.later);
  return offsets;
}

}  // namespace platform
