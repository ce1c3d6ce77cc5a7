/*
 * Wraps the C library and POSIX calls for error words, the environment, UTC times, the process id
 * and local datagrams, and gives the fixed words that messages use for this system.
 */
#include "platform/system.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {

const char* ErrorText(int error) { return std::strerror(error); }

void SetEnvironment(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
  // The C library keeps the zone it last read from TZ; this makes it read the new value now.
  tzset();
}

int64_t UtcSeconds(std::tm* fields) { return static_cast<int64_t>(timegm(fields)); }

std::tm UtcFields(int64_t seconds) {
  std::tm broken{};
  time_t t = static_cast<time_t>(seconds);
  gmtime_r(&t, &broken);
  return broken;
}

int64_t ProcessId() { return static_cast<int64_t>(getpid()); }

bool SendLocalDatagram(const std::string& path, const std::string& text) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path too long is refused, not cut short: where sun_path has 108 bytes, as on Linux, 107
  // characters and the ending null fit.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = sendto(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0;
  close(fd);
  return sent;
}

const char* SetClockRight() {
  return "the CAP_SYS_TIME capability (run as root, or see PRIVILEGES in merol(1))";
}

const char* TimeServiceNames() { return "a time service (chronyd, ntpd or systemd-timesyncd)"; }

const char* Manual() { return "merol(1)"; }

const char* SystemsName() { return "POSIX systems"; }

}  // namespace platform
