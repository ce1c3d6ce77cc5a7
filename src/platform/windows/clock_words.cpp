#include "platform/platform.h"

namespace platform {

const char* SetClockRight() {
  return "the right to change the system time (run as administrator, or see PRIVILEGES in merol.txt)";
}

const char* SystemsName() { return "Windows"; }

const char* TimeServiceNames() { return "the Windows Time service (W32Time)"; }

// Windows has no man: the zip holds the manual as text.
const char* Manual() { return "merol.txt"; }

}  // namespace platform
