// The Gregorian calendar as logs, peers and the stamp write it.
#pragma once

#include <cstdint>

constexpr int32_t kSecondsPerDay = 86400;

inline constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
inline constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar; the
// month counts from 0 for January.
int64_t DaysSince1970(int64_t year, int month, int day);
