// The remote's clock as its mailer writes it in the TIME message: the
// Internet message date-time with its obsolete forms ("Wed, 23 Dec 2026
// 09:28:33 +0000", "23 dec 26 09:28 EST", comments and all), and the form of
// JavaScript's Date.toString ("Wed Dec 23 2026 09:28:33 GMT+0000 (UTC)").
//
// A time is usable only when it says where it stands: a numeric zone other
// than -0000 (a local time of an unknown zone), or one of the zone names
// with a fixed offset. A day of week is read but not checked against the
// date, since a wrong one says nothing about the clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DateTimeFields {
  int weekday = -1;  // 0 for Sunday; -1 when not given
  int day = 1;
  int month = 0;    // 0 for January
  int year = 1970;  // two- and three-digit years already mapped
  int hour = 0, minute = 0;
  int second = 0;  // a leap second, 60, reads as 59
  bool secondsGiven = false;
  int32_t zoneEastSeconds = 0;
};

// False when the text is no usable date-time; then `reason` (when given)
// says why, in a few lower-case words, and `fields` is left as it was.
bool ReadDateTime(std::string_view text, DateTimeFields& fields, std::string* reason);

// The instant the fields name, in seconds since 1970 UTC.
int64_t SecondsSince1970(const DateTimeFields& fields);

// "Wed, 23 Dec 2026 09:28:33 +0000": the weekday and the seconds only when
// given, the zone as its offset. ReadDateTime reads it back to the same fields.
std::string FormatDateTime(const DateTimeFields& fields);

// Whether the day stands in the month (0 for January) of that year.
bool DateExists(int64_t year, int month, int day);

struct RemoteTime {
  int64_t seconds = 0;  // since 1970
  int year = 0;         // as the remote wrote it
  int32_t zoneEastSeconds = 0;
};
bool ReadRemoteTime(std::string_view text, RemoteTime& time, std::string* reason = nullptr);
