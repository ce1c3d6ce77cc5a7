/*
 * Sets an environment variable, or removes it for null, and turns UTC fields into seconds.
 */
#include "platform/c_library.h"

#include <cstdlib>

void PlatformSetEnvironment(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
  // Makes a changed TZ count at once.
  tzset();
}

int64_t PlatformUtcSeconds(std::tm* fields) { return static_cast<int64_t>(timegm(fields)); }
