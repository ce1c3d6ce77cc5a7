/*
 * Holds the POSIX wording of what the program tells a sysop; each function returns a string
 * literal, never to be freed.
 */
#include "platform/platform.h"

namespace platform {

const char* SetClockRight() {
  return "the CAP_SYS_TIME capability (run as root, or see PRIVILEGES in merol(1))";
}

const char* SystemsName() { return "POSIX systems"; }

const char* TimeServiceNames() { return "a time service (chronyd, ntpd or systemd-timesyncd)"; }

const char* Manual() { return "merol(1)"; }

}  // namespace platform
