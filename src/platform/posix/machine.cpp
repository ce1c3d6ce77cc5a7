// The machine's own services on POSIX (Linux): the clock, the time
// service's state, the hardware clock, the file sync, the memory figure, the
// lock wait and the system log. This is the only file that sets the system
// clock.
#include "platform/machine.h"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/timex.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/files.h"
#include "platform/hardware_clock.h"

namespace platform {

void Startup() {}

int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

// No modes: the call only reads the kernel's state. A service that is
// stopped leaves the kernel unsynchronized: Linux tells no kWillKeep.
TimeService TimeServiceState() {
  timex status{};
  int state = adjtimex(&status);
  bool synchronized = state != -1 && state != TIME_ERROR && (status.status & STA_UNSYNC) == 0;
  return synchronized ? TimeService::kKeeping : TimeService::kNone;
}

bool SetClock(int64_t seconds, int* error) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(seconds);
  if (clock_settime(CLOCK_REALTIME, &when) == 0) return true;
  *error = errno;
  return false;
}

bool SyncFile(FileHandle file) { return SyncFileData(file); }

bool SyncDirectory(const char* directory) { return SyncDirectoryWith(directory, SyncFile); }

namespace {

// MemAvailable is what Linux reckons a new program can use without swapping.
uint64_t MachineFreeBytes() {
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

uint64_t Headroom(uint64_t limit, uint64_t used) { return limit > used ? limit - used : 0; }

// What ulimit -v and ulimit -d leave: the limits less the address space
// and the data the program has (statm's first and sixth fields, in pages).
uint64_t LimitsFreeBytes() {
  unsigned long long pages[7] = {};
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  bool read = statm && std::fscanf(statm, "%llu %llu %llu %llu %llu %llu %llu", &pages[0], &pages[1],
                                   &pages[2], &pages[3], &pages[4], &pages[5], &pages[6]) == 7;
  if (statm) std::fclose(statm);
  if (!read) return UINT64_MAX;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint64_t free = UINT64_MAX;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    free = std::min(free, Headroom(limit.rlim_cur, pages[0] * page));
  if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    free = std::min(free, Headroom(limit.rlim_cur, pages[5] * page));
  return free;
}

bool ReadNumber(const std::string& path, uint64_t* value) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;
  unsigned long long number = 0;
  bool read = std::fscanf(file, "%llu", &number) == 1;
  std::fclose(file);
  *value = number;
  return read;
}

// What the control groups leave (a service's MemoryMax, a container's
// limit): each group's memory.max less its memory.current, from the
// program's own group up (cgroup v2; "max" or none read as no limit).
uint64_t GroupsFreeBytes() {
  std::FILE* groups = std::fopen("/proc/self/cgroup", "r");
  if (!groups) return UINT64_MAX;
  char line[4096];
  std::string path;
  while (std::fgets(line, sizeof line, groups))
    if (std::strncmp(line, "0::", 3) == 0) path = std::string(line + 3, std::strcspn(line + 3, "\n"));
  std::fclose(groups);
  uint64_t free = UINT64_MAX;
  while (!path.empty() && path[0] == '/') {
    std::string group = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
    uint64_t max = 0, current = 0;
    if (ReadNumber(group + "/memory.max", &max) && ReadNumber(group + "/memory.current", &current))
      free = std::min(free, Headroom(max, current));
    if (path == "/") break;
    size_t slash = path.rfind('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return free;
}

}  // namespace

// The least of what the machine has free and what the program's own limits
// leave, so that a run under ulimit or a service's MemoryMax tells the
// memory it can still have.
uint64_t FreeBytes() { return std::min({MachineFreeBytes(), LimitsFreeBytes(), GroupsFreeBytes()}); }

int LockWaitMilliseconds() { return 60 * 1000; }

bool SetHardwareClock(int64_t seconds, int* error) {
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
void SystemLog(SystemLogLevel level, const std::string& text) {
  static bool opened = false;
  if (!opened) openlog("merol", LOG_PID, LOG_DAEMON);
  opened = true;
  int priority = level == SystemLogLevel::kNotice    ? LOG_NOTICE
                 : level == SystemLogLevel::kWarning ? LOG_WARNING
                                                     : LOG_ERR;
  syslog(priority, "%s", text.c_str());
}

}  // namespace platform
