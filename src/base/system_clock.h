// Reading the system clock and its local time: the one route every stage
// takes. The program's times are signed 32-bit counts of seconds since 1970,
// as its texts and lastclok.fil hold them. The system's time is 64-bit: a
// count stands for the system time nearest to now that agrees with it modulo
// 2^32, so the clock is read and set right on both sides of the 2038 wrap.
// Setting the clock is the clock update's alone (clock/clock_update.cpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

int32_t CurrentTime();
int64_t SystemTimeOf(int32_t count);
std::tm LocalTime(int32_t count);

// Local broken-down time of a 64-bit system time, by TZ.
std::tm LocalTimeOf(int64_t seconds);
// The system times whose local time shows these date and time fields: one as
// a rule, two in the hour repeated when daylight saving ends, none in the
// hour skipped when it begins.
std::vector<int64_t> SystemTimesOfLocal(const std::tm& local);
