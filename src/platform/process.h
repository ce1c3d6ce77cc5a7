// What the simulated clock's system log needs of the process and its
// system.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The run's process id.
int64_t ProcessId();

// Sends text as one datagram to the local socket at path, without waiting
// and without a signal; false where it cannot (no such socket, or a system
// without local datagram sockets).
bool SendLocalDatagram(const std::string& path, const std::string& text);

}  // namespace platform
