#include <cstdlib>

#include "platform/platform.h"

// Local time reads TZ at each conversion: setting it is enough. An empty
// value removes it.
void PlatformSetZone(const char* zone) { _putenv_s("TZ", zone ? zone : ""); }
