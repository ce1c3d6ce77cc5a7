/*
 * Fixed Windows wording for the clock-setting right, the system's name and its time service.
 */
#include "platform/platform.h"

const char* PlatformSetClockRight() { return "the right to change the system time (run as administrator)"; }

const char* PlatformSystemsName() { return "Windows"; }

const char* PlatformTimeServices() { return "the Windows Time service (W32Time)"; }
