/*
 * Changes the environment, a null value removing the name, and turns UTC fields into seconds.
 */
#include "platform/c_library.h"

#include <cstdlib>

namespace platform {

void SetEnvironment(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
  // Makes the C library take up a changed TZ at once.
  tzset();
}

int64_t UtcSeconds(std::tm* fields) { return static_cast<int64_t>(timegm(fields)); }

}  // namespace platform
