// What the POSIX rooms share: a handle is a file descriptor, and the copy
// program's child is known to the signal handler.
#pragma once

#include <signal.h>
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

// The program the run waits for, 0 for none. A signal kills it and waits for
// it before removing anything, so that it cannot recreate a file removed.
void NoteChildProgram(pid_t child);

// Holds the three ending signals, returning the whole mask to restore.
sigset_t HoldEndingSignalMask();
void RestoreWholeSignalMask(const sigset_t& previous);

}  // namespace platform
