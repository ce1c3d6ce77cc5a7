#include "platform/platform.h"

const char* PlatformSetClockRight() {
  return "the CAP_SYS_TIME capability (run as root, or see PRIVILEGES in merol(1))";
}

const char* PlatformSystemsName() { return "POSIX systems"; }

const char* PlatformTimeServices() { return "a time service (chronyd, ntpd or systemd-timesyncd)"; }

const char* PlatformManual() { return "merol(1)"; }
