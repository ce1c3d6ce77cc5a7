/*
 * Gives the process id and sends single datagrams to local sockets by path.
 */
#include "platform/process.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace platform {

int64_t ProcessId() { return static_cast<int64_t>(getpid()); }

bool SendLocalDatagram(const std::string& path, const std::string& text) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The ending null needs room too: of Linux's 108 bytes, a path may fill 107.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A full receiver queue fails the send at once rather than stalling the caller.
  bool sent = sendto(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0;
  close(fd);
  return sent;
}

}  // namespace platform
