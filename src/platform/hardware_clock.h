// What both builds share about the hardware clock: hwclock's convention that
// the third line of the adjtime file says whether the clock keeps local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

bool AdjtimeSaysLocal(const std::string& adjtimePath);

// The broken-down time the hardware clock is to show for a system time.
std::tm HardwareClockTime(int64_t seconds, bool local);

}  // namespace platform
