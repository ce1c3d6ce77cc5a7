// Running another program, and what the signal handler must know of it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// A descriptor of the run's that the program is given, under the number
// the program knows it by.
struct GivenDescriptor {
  int fd;
  int as;  // 3 or more
};

// Runs a program directly (no shell) with its output sent to /dev/null and
// the descriptors given; returns true when it exited with status 0.
bool RunProgramQuietly(const std::vector<std::string>& argv, const std::vector<GivenDescriptor>& given = {});

// The program the run waits for, 0 for none. A signal kills it and waits for
// it before removing anything, so that it cannot recreate a file removed.
void NoteChildProgram(pid_t child);

// Holds the three ending signals, returning the whole mask to restore.
sigset_t HoldEndingSignalMask();
void RestoreWholeSignalMask(const sigset_t& previous);

}  // namespace platform
