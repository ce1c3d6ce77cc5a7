// What the POSIX services share: a handle is a file descriptor.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/files.h"

namespace platform {

inline FileHandle HandleOf(int fd) { return FileHandle{fd < 0 ? -1 : static_cast<intptr_t>(fd)}; }
inline int DescriptorOf(FileHandle file) { return static_cast<int>(file.value); }

// The words of a refusal: for a file that is not a regular one, and for an
// open that failed with the error (a link in a name opened O_NOFOLLOW).
std::string NotRegularReason(mode_t mode);
std::string OpenFailureReason(int error);

}  // namespace platform
