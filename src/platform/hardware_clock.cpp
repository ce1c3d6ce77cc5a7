// Shared by every system's builds: the adjtime file is read as hwclock
// writes it, and the time turned by the platform's own local time.
#include "platform/hardware_clock.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

bool AdjtimeSaysLocal(const std::string& adjtimePath) {
  std::FILE* file = std::fopen(adjtimePath.c_str(), "r");
  if (!file) return false;
  char line[256] = "";
  bool local = false;
  for (int number = 1; number <= 3 && std::fgets(line, sizeof line, file); ++number)
    if (number == 3) local = std::strncmp(line, "LOCAL", 5) == 0;
  std::fclose(file);
  return local;
}

// Only the run's own thread asks, so gmtime's one buffer serves.
std::tm HardwareClockTime(int64_t seconds, bool local) {
  if (local) return PlatformLocalTime(seconds);
  time_t t = static_cast<time_t>(seconds);
  const std::tm* utc = std::gmtime(&t);
  return utc ? *utc : std::tm{};
}
