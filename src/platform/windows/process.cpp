#include "platform/process.h"

#include <windows.h>

namespace platform {

int64_t ProcessId() { return static_cast<int64_t>(GetCurrentProcessId()); }

// The simulated system log's socket is a POSIX one: nothing is sent here.
bool SendLocalDatagram(const std::string&, const std::string&) { return false; }

}  // namespace platform
