// The /d copy on POSIX: cp, started directly with an argument vector, so
// that no shell ever sees a file name, and handed the two open files.
#include "platform/copy_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/posix.h"

extern char** environ;

namespace platform {

namespace {

// A descriptor of the run's that the program is given, under the number
// the program knows it by.
struct GivenDescriptor {
  int fd;
  int as;  // 3 or more
};

// Waits for the child without reaping it, so that a signal handler never
// kills a process id that has been reused; then forgets and reaps it.
int WaitForChild(pid_t child) {
  siginfo_t info = {};
  while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0)
    if (errno != EINTR) break;
  sigset_t previous = HoldEndingSignalMask();
  NoteChildProgram(0);
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  RestoreWholeSignalMask(previous);
  return reaped == child ? status : -1;
}

// Each given descriptor goes to the child as a copy above any number it is
// given as, so that putting one in place never closes another; the copies
// close on exec, the numbers given stay open.
bool CopiesAbove(const std::vector<GivenDescriptor>& given, std::vector<int>& copies) {
  int least = 3;
  for (const GivenDescriptor& g : given) least = std::max(least, g.as + 1);
  for (const GivenDescriptor& g : given) {
    int copy = fcntl(g.fd, F_DUPFD_CLOEXEC, least);
    if (copy < 0) return false;
    copies.push_back(copy);
  }
  return true;
}

void CloseCopies(const std::vector<int>& copies) {
  int error = errno;
  for (int copy : copies) close(copy);
  errno = error;
}

// Runs a program directly (no shell) with its output sent to /dev/null and
// the descriptors given; returns true when it exited with status 0.
bool RunProgramQuietly(const std::vector<std::string>& argv, const std::vector<GivenDescriptor>& given) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  std::vector<int> copies;
  if (!CopiesAbove(given, copies)) {
    CloseCopies(copies);
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  for (size_t i = 0; i < given.size(); ++i)
    posix_spawn_file_actions_adddup2(&actions, copies[i], given[i].as);
  // Held from the start to the noting of the child, so that a signal always
  // knows the child; the child itself starts with the run's own mask.
  sigset_t previous = HoldEndingSignalMask();
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &previous);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child;
  int started = posix_spawnp(&child, pointers[0], &actions, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (started == 0) NoteChildProgram(child);
  RestoreWholeSignalMask(previous);
  CloseCopies(copies);
  if (started != 0) return false;
  int status = WaitForChild(child);
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// cp opens /dev/fd/3 and /dev/fd/4 as the files they are open on, whatever
// their names have become meanwhile.
bool CopyByCopyProgram(FileHandle from, const std::string&, FileHandle& to, const std::string&,
                       std::string* reason) {
  if (!RunProgramQuietly({"cp", "--", "/dev/fd/3", "/dev/fd/4"},
                         {{DescriptorOf(from), 3}, {DescriptorOf(to), 4}})) {
    *reason = "cp failed";
    return false;
  }
  if (Rewind(to)) return true;
  *reason = std::strerror(errno);
  return false;
}

}  // namespace platform
