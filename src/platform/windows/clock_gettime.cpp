// The C library's clock_gettime, which libstdc++'s std::chrono clocks call.
// MinGW's own lives in winpthread beside its clock_settime, which imports
// SetSystemTime: linked for the chrono clocks, it would put a call that sets
// the clock into the test build and the tests. This one only reads: the
// CMake build makes every program take it in winpthread's place.
#include <pthread_time.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// A count of ticks at so many a second.
void SetFromTicks(int64_t ticks, int64_t perSecond, timespec* time) {
  time->tv_sec = static_cast<time_t>(ticks / perSecond);
  time->tv_nsec = static_cast<long>(ticks % perSecond * kNanosecondsPerSecond / perSecond);
}

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr uint64_t kTicksFrom1601To1970 = UINT64_C(116444736000000000);
    SetFromTicks(static_cast<int64_t>(ticks - kTicksFrom1601To1970), 10000000, time);
    return 0;
  }
  if (clock == CLOCK_MONOTONIC) {
    LARGE_INTEGER frequency{}, counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    SetFromTicks(counter.QuadPart, frequency.QuadPart, time);
    return 0;
  }
  errno = EINVAL;
  return -1;
}
