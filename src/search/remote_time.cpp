/*
 * Turns the text of a remote's clock into calendar fields and then into seconds since 1970 UTC,
 * and writes fields back as text. One cursor runs left to right through small readers, each of
 * which first skips blanks and comments, then takes its token or records a reason and returns
 * false. The first failure ends the parse through the chained conditions, so the reason belongs to
 * the first token that did not fit. Results reach the caller's structure only after the whole text
 * has been accepted.
 */
#include "search/remote_time.h"

#include <cstdio>

#include "base/calendar.h"
#include "base/text.h"

namespace {

// The zone names with a fixed offset, in hours east.
struct NamedZone {
  const char* name;
  int hoursEast;
};
const NamedZone kNamedZones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},
                                 {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                 {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};

// Position of the word in the table, or -1. The whole word must match, so "Wednesday" does not
// find "Wed".
template <size_t count>
int IndexOf(const char* const (&names)[count], std::string_view word) {
  for (size_t i = 0; i < count; ++i)
    if (EqualsIgnoringCase(word, names[i])) return static_cast<int>(i);
  return -1;
}

// A run of at most four digits; longer runs are refused before their value counts.
int ValueOf(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table and must be 0 to 11; DateExists tests that before it calls here.
int DaysInMonth(int64_t year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 1 && IsLeapYear(year) ? 29 : kDays[month];
}

// The cursor the readers share. It views the caller's text without owning it, and `why` points at
// string literals, so neither needs freeing.
struct Reader {
  std::string_view text;
  size_t at = 0;
  const char* why = "";
};

// Returns false so that a reader can end with `condition || Fail(...)`.
bool Fail(Reader& r, const char* why) {
  r.why = why;
  return false;
}

bool AtEnd(const Reader& r) { return r.at >= r.text.size(); }
bool At(const Reader& r, char c) { return !AtEnd(r) && r.text[r.at] == c; }

// May return an empty run without moving; the callers decide what a missing token means.
std::string_view Run(Reader& r, bool (*kind)(char)) {
  size_t from = r.at;
  while (!AtEnd(r) && kind(r.text[r.at])) ++r.at;
  return r.text.substr(from, r.at - from);
}

// Blanks, tabs and comments, which may nest and hold quoted pairs, stand
// between any two tokens.
bool SkipBlanksAndComments(Reader& r) {
  size_t depth = 0;
  while (!AtEnd(r)) {
    char c = r.text[r.at];
    // Outside a comment a ')' stops the loop here, so depth cannot fall below zero.
    if (depth == 0 && c != ' ' && c != '\t' && c != '(') return true;
    ++r.at;
    if (c == '(')
      ++depth;
    else if (c == ')')
      --depth;
    else if (c == '\\' && !AtEnd(r))
      ++r.at;
  }
  // A backslash quotes the next character: in "(a \)" the parenthesis does not close the comment,
  // and the text ends at depth 1.
  return depth == 0 || Fail(r, "comment is not closed");
}

bool ReadDay(Reader& r, DateTimeFields& f) {
  if (!SkipBlanksAndComments(r)) return false;
  std::string_view digits = Run(r, IsDigit);
  if (digits.empty()) return Fail(r, "day is missing");
  if (digits.size() > 2) return Fail(r, "day has more than two digits");
  // Only the number of digits is checked here; 0 or 32 is refused by DateExists, once month and
  // year are known.
  f.day = ValueOf(digits);
  return true;
}

bool ReadMonth(Reader& r, DateTimeFields& f) {
  if (!SkipBlanksAndComments(r)) return false;
  std::string_view word = Run(r, IsLetter);
  if (word.empty()) return Fail(r, "month is missing");
  f.month = IndexOf(kMonthNames, word);
  return f.month >= 0 || Fail(r, "month is unknown");
}

// 00-49 are 2000-2049, 50-99 are 1950-1999, three digits count from 1900.
bool ReadYear(Reader& r, DateTimeFields& f) {
  if (!SkipBlanksAndComments(r)) return false;
  std::string_view digits = Run(r, IsDigit);
  if (digits.empty()) return Fail(r, "year is missing");
  if (digits.size() == 1) return Fail(r, "year has one digit");
  if (digits.size() > 4) return Fail(r, "year has more than four digits");
  int value = ValueOf(digits);
  // The number of digits picks the rule, not the value: "26" and "126" both give 2026, while
  // "0026" stays 26 and is refused below.
  if (digits.size() == 2)
    f.year = value < 50 ? 2000 + value : 1900 + value;
  else if (digits.size() == 3)
    f.year = 1900 + value;
  else
    f.year = value;
  return f.year >= 1900 || Fail(r, "year is before 1900");
}

bool ReadTwoDigits(Reader& r, int* value) {
  if (!SkipBlanksAndComments(r)) return false;
  std::string_view digits = Run(r, IsDigit);
  if (digits.size() != 2) return Fail(r, "time of day is malformed");
  *value = ValueOf(digits);
  return true;
}

bool ReadColon(Reader& r) {
  if (!SkipBlanksAndComments(r)) return false;
  if (!At(r, ':')) return Fail(r, "time of day is malformed");
  ++r.at;
  return true;
}

bool ReadTimeOfDay(Reader& r, DateTimeFields& f) {
  if (!ReadTwoDigits(r, &f.hour) || !ReadColon(r) || !ReadTwoDigits(r, &f.minute)) return false;
  if (!SkipBlanksAndComments(r)) return false;
  // Without a second colon `second` keeps its default of 0, and secondsGiven lets FormatDateTime
  // leave the seconds out again.
  f.secondsGiven = At(r, ':');
  if (f.secondsGiven && (!ReadColon(r) || !ReadTwoDigits(r, &f.second))) return false;
  if (f.hour > 23) return Fail(r, "hour is out of range");
  if (f.minute > 59) return Fail(r, "minute is out of range");
  if (f.second > 60) return Fail(r, "second is out of range");
  // Comes after the range check, so 60 becomes 59 while 61 is still refused.
  if (f.second == 60) f.second = 59;
  return true;
}

// "+hhmm" or "-hhmm", the sign at the reader. qico writes the minutes of
// its offset as seconds, "+hhssss" (+051800 for +05:30): six digits read so
// when the seconds make whole minutes.
bool ReadZoneOffset(Reader& r, DateTimeFields& f) {
  // The caller has already seen a sign at the cursor, so the index is within the text.
  bool west = r.text[r.at++] == '-';
  std::string_view digits = Run(r, IsDigit);
  if (digits.size() != 4 && digits.size() != 6) return Fail(r, "zone offset is malformed");
  // "0530" splits into 5 and 30, "051800" into 5 and 1800; the latter becomes 30 below. The second
  // part has at most four digits, as ValueOf expects.
  int hours = ValueOf(digits.substr(0, 2)), minutes = ValueOf(digits.substr(2));
  if (digits.size() == 6) {
    if (minutes % 60 != 0) return Fail(r, "zone offset is malformed");
    minutes /= 60;
  }
  if (hours > 23 || minutes > 59) return Fail(r, "zone offset is out of range");
  // -0000 marks a local time whose zone the sender does not know.
  if (west && hours == 0 && minutes == 0) return Fail(r, "zone -0000 is unknown");
  // The sign covers hours and minutes together: -0930 is -(9 * 3600 + 30 * 60) = -34200.
  f.zoneEastSeconds = (west ? -1 : 1) * (hours * 3600 + minutes * 60);
  return true;
}

bool ReadZone(Reader& r, DateTimeFields& f) {
  if (!SkipBlanksAndComments(r)) return false;
  if (At(r, '+') || At(r, '-')) return ReadZoneOffset(r, f);
  std::string_view name = Run(r, IsLetter);
  if (name.empty()) return Fail(r, "zone is missing");
  // The table is searched before the one-letter test, so "Z" is accepted although it is a single
  // letter.
  for (const NamedZone& zone : kNamedZones)
    if (EqualsIgnoringCase(name, zone.name)) {
      f.zoneEastSeconds = zone.hoursEast * 3600;
      return true;
    }
  // The one-letter military zones were defined with their signs reversed
  // and are too unreliable to set a clock by.
  if (name.size() == 1 && !EqualsIgnoringCase(name, "J")) return Fail(r, "military zone is unreliable");
  return Fail(r, "zone name is unknown");
}

// JavaScript's "GMT+0100", the name of the zone following as a comment.
bool ReadGmtOffset(Reader& r, DateTimeFields& f) {
  if (!SkipBlanksAndComments(r)) return false;
  // The sign must touch the name: "GMT +0000" is refused. Run has to move the cursor past the
  // letters before At looks for the sign.
  if (!EqualsIgnoringCase(Run(r, IsLetter), "GMT") || !(At(r, '+') || At(r, '-')))
    return Fail(r, "zone is not GMT+hhmm");
  return ReadZoneOffset(r, f);
}

// "Wed, 23 Dec 2026 ...", "Wed 23 Dec 2026 ..." or "23 Dec 2026 ..."; "Wed
// Dec 23 2026 ..." for JavaScript.
bool ReadFields(Reader& r, DateTimeFields& f) {
  if (!SkipBlanksAndComments(r)) return false;
  if (AtEnd(r)) return Fail(r, "date and time are missing");
  bool javaScript = false;
  if (IsLetter(r.text[r.at])) {
    f.weekday = IndexOf(kDayNames, Run(r, IsLetter));
    if (f.weekday < 0) return Fail(r, "day of week is unknown");
    if (!SkipBlanksAndComments(r)) return false;
    // A second word right after the day of week marks JavaScript's order. In "Wed, Dec 23" the
    // comma stands there instead, so the day is expected next and found missing.
    javaScript = !AtEnd(r) && IsLetter(r.text[r.at]);
    // The comma is the standard's; some mailers leave it out.
    if (At(r, ',')) ++r.at;
  }
  bool date = javaScript ? ReadMonth(r, f) && ReadDay(r, f) && ReadYear(r, f)
                         : ReadDay(r, f) && ReadMonth(r, f) && ReadYear(r, f);
  if (!date) return false;
  // Has to wait for all three parts, since 29 February depends on the year.
  if (!DateExists(f.year, f.month, f.day)) return Fail(r, "date does not exist");
  if (!ReadTimeOfDay(r, f) || !(javaScript ? ReadGmtOffset(r, f) : ReadZone(r, f))) return false;
  if (!SkipBlanksAndComments(r)) return false;
  return AtEnd(r) || Fail(r, "text follows the zone");
}

}  // namespace

bool DateExists(int64_t year, int month, int day) {
  return month >= 0 && month < 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool ReadDateTime(std::string_view text, DateTimeFields& fields, std::string* reason) {
  Reader r{text};
  // Parsed into a local copy, because the readers store values before they check them; ReadMonth
  // may even leave -1 in it.
  DateTimeFields read;
  if (!ReadFields(r, read)) {
    if (reason) *reason = r.why;
    return false;
  }
  fields = read;
  return true;
}

int64_t SecondsSince1970(const DateTimeFields& f) {
  // The fields are local time, so an eastern offset is subtracted: 10:28:33 +0100 is 09:28:33 UTC.
  return DaysSince1970(f.year, f.month, f.day) * kSecondsPerDay + f.hour * 3600 + f.minute * 60 + f.second -
         f.zoneEastSeconds;
}

std::string FormatDateTime(const DateTimeFields& f) {
  bool weekday = f.weekday >= 0 && f.weekday < 7;
  // Widened before the sign is changed, since the lowest int32_t has no positive counterpart in 32
  // bits.
  int64_t offset = f.zoneEastSeconds < 0 ? -int64_t{f.zoneEastSeconds} : f.zoneEastSeconds;
  char text[96];
  std::snprintf(text, sizeof text, "%s%s%02d %s %04d %02d:%02d", weekday ? kDayNames[f.weekday] : "",
                weekday ? ", " : "", f.day, f.month >= 0 && f.month < 12 ? kMonthNames[f.month] : "?", f.year,
                f.hour, f.minute);
  std::string formatted = text;
  if (f.secondsGiven) {
    std::snprintf(text, sizeof text, ":%02d", f.second);
    formatted += text;
  }
  // The sign comes from the whole offset, because zero hours would lose it: -1800 gives "-0030".
  std::snprintf(text, sizeof text, " %c%02d%02d", f.zoneEastSeconds < 0 ? '-' : '+',
                static_cast<int>(offset / 3600), static_cast<int>(offset % 3600 / 60));
  return formatted + text;
}

bool ReadRemoteTime(std::string_view text, RemoteTime& time, std::string* reason) {
  DateTimeFields fields;
  if (!ReadDateTime(text, fields, reason)) return false;
  time.seconds = SecondsSince1970(fields);
  // The year on the remote's own calendar, which may differ from the UTC year of `seconds` around
  // New Year.
  time.year = fields.year;
  time.zoneEastSeconds = fields.zoneEastSeconds;
  return true;
}
