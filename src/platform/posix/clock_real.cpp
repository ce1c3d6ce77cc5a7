// The product's clock, memory figure, hardware clock and system log: the
// machine's own.
// This is the only file that sets the system clock.
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/timex.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/hardware_clock.h"
#include "platform/platform.h"
#include "platform/sync.h"

void PlatformStartup() {}

int64_t PlatformNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

// No modes: the call only reads the kernel's state.
bool PlatformClockSynchronized() {
  timex status{};
  int state = adjtimex(&status);
  return state != -1 && state != TIME_ERROR && (status.status & STA_UNSYNC) == 0;
}

bool PlatformSetClock(int64_t seconds, int* error) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(seconds);
  if (clock_settime(CLOCK_REALTIME, &when) == 0) return true;
  *error = errno;
  return false;
}

bool PlatformSyncFile(FileHandle file) { return SyncFileData(file); }

bool PlatformSyncDirectory(const char* directory) { return SyncDirectoryWith(directory, PlatformSyncFile); }

// MemAvailable is what Linux reckons a new program can use without swapping.
uint64_t PlatformFreeBytes() {
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (!meminfo) return UINT64_MAX;
  char line[256];
  unsigned long long kilobytes = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, meminfo))
    found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
  std::fclose(meminfo);
  return found ? static_cast<uint64_t>(kilobytes) * 1024u : UINT64_MAX;
}

int PlatformLockWaitMilliseconds() { return 60 * 1000; }

bool PlatformSetHardwareClock(int64_t seconds, int* error) {
  int device = open("/dev/rtc0", O_RDONLY | O_CLOEXEC);
  if (device < 0 && errno == ENOENT) device = open("/dev/rtc", O_RDONLY | O_CLOEXEC);
  if (device < 0) {
    if (errno == ENOENT || errno == ENODEV || errno == ENXIO) return true;
    *error = errno;
    return false;
  }
  std::tm broken = HardwareClockTime(seconds, AdjtimeSaysLocal("/etc/adjtime"));
  rtc_time value{};
  value.tm_sec = broken.tm_sec;
  value.tm_min = broken.tm_min;
  value.tm_hour = broken.tm_hour;
  value.tm_mday = broken.tm_mday;
  value.tm_mon = broken.tm_mon;
  value.tm_year = broken.tm_year;
  bool written = ioctl(device, RTC_SET_TIME, &value) == 0;
  if (!written) *error = errno;
  close(device);
  return written;
}

// Opened once, at the first message: most runs log nothing.
void PlatformSystemLog(SystemLogLevel level, const std::string& text) {
  static bool opened = false;
  if (!opened) openlog("merol", LOG_PID, LOG_DAEMON);
  opened = true;
  int priority = level == SystemLogLevel::kNotice    ? LOG_NOTICE
                 : level == SystemLogLevel::kWarning ? LOG_WARNING
                                                     : LOG_ERR;
  syslog(priority, "%s", text.c_str());
}
