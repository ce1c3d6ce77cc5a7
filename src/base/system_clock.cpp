#include "base/system_clock.h"

#include "base/numbers.h"
#include "platform/platform.h"

namespace {

int32_t CountOf(int64_t systemTime) { return Wrap(static_cast<uint32_t>(static_cast<uint64_t>(systemTime))); }

int64_t NearestTo(int64_t now, int32_t count) { return now + Sub32(count, CountOf(now)); }

}  // namespace

int32_t CurrentTime() { return CountOf(PlatformNow()); }

int64_t SystemTimeOf(int32_t count) { return NearestTo(PlatformNow(), count); }

std::tm LocalTime(int32_t count) { return PlatformLocalTime(SystemTimeOf(count)); }

std::tm LocalTimeOf(int64_t seconds) { return PlatformLocalTime(seconds); }

std::vector<int64_t> SystemTimesOfLocal(const std::tm& local) { return PlatformTimesOfLocal(local); }
