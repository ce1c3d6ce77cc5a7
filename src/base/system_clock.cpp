#include "base/system_clock.h"

#include "platform/platform.h"
#include "base/numbers.h"

namespace {

int32_t CountOf(int64_t systemTime) { return Wrap(static_cast<uint32_t>(static_cast<uint64_t>(systemTime))); }

int64_t NearestTo(int64_t now, int32_t count) { return now + Sub32(count, CountOf(now)); }

}  // namespace

int32_t CurrentTime() { return CountOf(PlatformNow()); }

int64_t SystemTimeOf(int32_t count) { return NearestTo(PlatformNow(), count); }

std::tm LocalTime(int32_t count) { return PlatformLocalTime(SystemTimeOf(count)); }

bool ClockKeptByTimeService() { return PlatformClockSynchronized(); }

bool SetSystemClock(int32_t count, int* error) { return PlatformSetClock(SystemTimeOf(count), error); }

bool SetHardwareClock(int32_t count, int* error) {
  return PlatformSetHardwareClock(SystemTimeOf(count), error);
}
