// The program is started directly with an argument vector: no shell ever
// sees a file name.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

extern char** environ;

// argv must hold at least the program's name, since pointers[0] is what gets started.
bool RunProgramQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  // These pointers borrow argv's strings, which must stay unchanged until the spawn returns.
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::fflush(nullptr);
  pid_t child;
  // posix_spawnp searches PATH for a bare name and returns an error number instead of setting
  // errno.
  int started = posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A program killed by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
