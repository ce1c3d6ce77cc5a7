// As root, in a directory of the service user's, whose inotify watcher
// swaps each new working copy for a link to a file of root's or for a
// FIFO: no run writes through the link or waits on the FIFO.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "live/live_node.h"
#include "support/files.h"

namespace live {
namespace {

// What a user who can write the directory puts under the working copy's
// name the moment it appears.
enum class Swap { kLinkToRootsFile, kFifo };
const char* SwapName(Swap swap) { return swap == Swap::kFifo ? "a FIFO" : "a link to a file of root's"; }

constexpr uid_t kServiceUser = 65534;  // nobody, a service user with a directory of its own
constexpr int kSwapTries = 50;
constexpr int kSwapRunSeconds = 20;  // a run that takes longer waits on the FIFO

// A watcher of the service user's, as the mailer's user could run one: on
// inotify's word that a working copy's name was made in dir, it removes the
// copy and puts the swap in its place. One byte down `told` for each swap.
pid_t StartWatcher(const std::string& dir, Swap swap, const std::string& target, int told) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kServiceUser) != 0 || setuid(kServiceUser) != 0) _exit(125);
    int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || chdir(dir.c_str()) != 0 || inotify_add_watch(watch, ".", IN_CREATE) < 0) _exit(126);
    (void)!write(ready[1], "r", 1);
    close(ready[1]);
    alignas(inotify_event) char events[4096];
    for (;;) {
      ssize_t size = read(watch, events, sizeof events);
      if (size <= 0) _exit(0);
      for (char* at = events; at < events + size;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        struct stat info;
        const char* name = event->name;
        if (event->len == 0 || std::strncmp(name, "mrol", 4) != 0 || lstat(name, &info) != 0 ||
            !S_ISREG(info.st_mode))
          continue;
        unlink(name);
        bool swapped = swap == Swap::kFifo ? mkfifo(name, 0666) == 0 : symlink(target.c_str(), name) == 0;
        if (swapped) (void)!write(told, "s", 1);
      }
    }
  }
  close(ready[1]);
  char byte = 0;
  bool started = child > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  return started ? child : -1;
}

int Available(int fd) {
  char bytes[256];
  int count = 0;
  for (ssize_t got; (got = read(fd, bytes, sizeof bytes)) > 0;) count += static_cast<int>(got);
  return count;
}

// Root runs Merol in a directory its service user writes, with that user's
// watcher swapping each new working copy for a link to a file of root's,
// or for a FIFO. The copy is made and read through the files made and
// judged, never by its name again: nothing is written through the link,
// and no run waits on the FIFO (with the lock held).
TEST_P(LiveNode, SwapsByAWatcherOfTheServiceUser) {
  if (geteuid() != 0) GTEST_SKIP() << "a race against root's runs";
  bool dosCopy = GetParam();
  chmod(TheScratch().Root().c_str(), 0711);  // the service user reaches its directory
  for (Swap swap : {Swap::kLinkToRootsFile, Swap::kFifo}) {
    std::string name =
        std::string("swap-") + (dosCopy ? "d-" : "b-") + (swap == Swap::kFifo ? "fifo" : "link");
    SCOPED_TRACE(SwapName(swap));
    SimRun run = RunOn(SmallLog(), name, dosCopy);
    ASSERT_EQ(chown(run.dir.c_str(), kServiceUser, kServiceUser), 0) << std::strerror(errno);
    const std::string rootsFile = TheScratch().Root() + "/" + name + ".roots", rootsText = "root's own\n";
    WriteWhole(rootsFile, rootsText);
    chmod(rootsFile.c_str(), 0600);
    int told[2];
    ASSERT_EQ(pipe2(told, O_CLOEXEC | O_NONBLOCK), 0);
    pid_t watcher = StartWatcher(run.dir, swap, rootsFile, told[1]);
    ASSERT_GT(watcher, 0) << "no watcher";
    int swapped = 0, wroteThrough = 0, hung = 0, other = 0;
    std::string firstOther;
    for (int i = 0; i < kSwapTries; ++i) {
      Ending ending = Finish(Start(run), kSwapRunSeconds);
      // The watcher swaps as soon as the name is there: a swap told after
      // the run ended came too late to count.
      int swaps = Available(told[0]);
      swapped += swaps > 0;
      hung += ending.hung;
      if (ReadWhole(rootsFile) != rootsText) {
        ++wroteThrough;
        WriteWhole(rootsFile, rootsText);
      }
      bool known = ending.exited && (ending.status == 8 || ending.status == 5);
      if (!known && !ending.hung && other++ == 0)
        firstOther = ending.Describe() + "\n" + ReadWhole(OutPath(run)) + ReadWhole(ErrPath(run));
    }
    kill(watcher, SIGKILL);
    waitpid(watcher, nullptr, 0);
    close(told[0]);
    close(told[1]);
    EXPECT_EQ(wroteThrough, 0);
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(other, 0) << firstOther;
    EXPECT_GT(swapped, 0) << "the watcher never swapped the name during a run";
    EXPECT_EQ(Join(Leftovers(run.dir)), "");
    Figure(std::string(WayName(dosCopy)) +
           ": as root in a directory of nobody's, whose inotify watcher swapped " + "the working copy for " +
           SwapName(swap) + " during " + std::to_string(swapped) + " of " + std::to_string(kSwapTries) +
           " runs: " + std::to_string(wroteThrough) + " wrote through, " + std::to_string(hung) + " hung, " +
           std::to_string(other) + " ended otherwise than 8 or 5");
  }
}

}  // namespace
}  // namespace live
