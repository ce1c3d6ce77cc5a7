// The Gregorian calendar as logs, peers and the stamp write it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

constexpr int32_t kSecondsPerDay = 86400;

inline constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
inline constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar; the
// month counts from 0 for January.
int64_t DaysSince1970(int64_t year, int month, int day);

// The broken-down UTC time of a system time, as gmtime fills it (tm_isdst
// 0), for any year an int holds.
std::tm UtcTimeOf(int64_t seconds);

// "2026-12-23 03:12:33"
std::string DateAndTimeText(const std::tm& fields);

// The system time the fields show when read as UTC (tm_wday, tm_yday and
// tm_isdst are not read).
int64_t SecondsOfUtcFields(const std::tm& fields);
