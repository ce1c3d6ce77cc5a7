// The program's times are signed 32-bit counts of seconds since 1970, as its
// texts and lastclok.fil hold them. The system's time is 64-bit: a count
// stands for the system time nearest to now that agrees with it modulo 2^32,
// so the clock is set right on both sides of the 2038 wrap.
#pragma once

#include <cstdint>
#include <ctime>

int32_t CurrentTime();
int64_t SystemTimeOf(int32_t count);
std::tm LocalTime(int32_t count);

// A time service keeps the clock: Merol leaves it to the service.
bool ClockKeptByTimeService();

// Returns false with errno in *error when the system refuses the time.
bool SetSystemClock(int32_t count, int* error);
bool SetHardwareClock(int32_t count, int* error);
