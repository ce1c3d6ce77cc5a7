/*
 * Sets TZ, or removes it for null, and has the C library reread it.
 */
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"

void PlatformSetZone(const char* zone) {
  if (zone)
    setenv("TZ", zone, 1);
  else
    unsetenv("TZ");
  tzset();
}
