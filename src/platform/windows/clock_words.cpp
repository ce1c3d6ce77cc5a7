#include "platform/platform.h"

const char* PlatformSetClockRight() {
  return "the right to change the system time (run as administrator, or see PRIVILEGES in merol.txt)";
}

const char* PlatformSystemsName() { return "Windows"; }

const char* PlatformTimeServices() { return "the Windows Time service (W32Time)"; }

// Windows has no man: the zip holds the manual as text.
const char* PlatformManual() { return "merol.txt"; }
