#include "platform/hardware_clock.h"

#include <cstdio>
#include <cstring>

#include "platform/local_time.h"
#include "platform/system.h"

namespace platform {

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

// Local time by the program's own route (TZ, else the system's zone), so
// that both builds' tests read alike on every system.
std::tm HardwareClockTime(int64_t seconds, bool local) {
  return local ? LocalTime(seconds) : UtcFields(seconds);
}

}  // namespace platform
