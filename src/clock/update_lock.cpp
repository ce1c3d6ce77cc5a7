#include "clock/update_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/files.h"
#include "base/format.h"
#include "platform/platform.h"
#include "report/activity_log.h"

namespace {

constexpr long kRetryNanoseconds = 10 * 1000 * 1000;

// Never deleted, so that two runs never lock two different files; never
// through a link planted under its name; O_NONBLOCK so that a FIFO there
// cannot stall the open. Only the owner may open it: whoever can open it
// can hold it.
int OpenLockFile(std::string& reason, int& error) {
  int fd = open(kUpdateLockFile, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    reason = OpenFailureReason(error);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reason = NotRegularReason(info.st_mode);
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

// On the monotonic clock: the run that holds the lock may step the clock.
double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Returns 0, or the errno value: EWOULDBLOCK when the wait ran out.
int WaitForLock(int fd, int waitMilliseconds) {
  double deadline = MonotonicSeconds() + waitMilliseconds / 1000.0;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (MonotonicSeconds() >= deadline) return EWOULDBLOCK;
    timespec pause = {0, kRetryNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

std::string UserName(uid_t user) {
  const passwd* entry = getpwuid(user);
  return entry ? entry->pw_name : "user " + std::to_string(user);
}

// Left by a run as another user, root's most often, the lock is not ours to
// open: whoever takes the runs over must own it.
void TellOwnerOfLock(int error) {
  struct stat info;
  if (error != EACCES || geteuid() == 0 || lstat(kUpdateLockFile, &info) != 0 || info.st_uid == geteuid())
    return;
  Tell(Format("merol: %s belongs to %s: chown it to the user the service runs as, or remove it\n",
              kUpdateLockFile, UserName(info.st_uid).c_str()));
}

}  // namespace

RunEnd LockLastUpdate(const Output& out) {
  std::string reason;
  int openError = 0;
  int fd = OpenLockFile(reason, openError);
  if (fd < 0) {
    TellFailure(Format("merol: can't open %s: %s\n", kUpdateLockFile, reason.c_str()));
    TellOwnerOfLock(openError);
    return FailOnFile(out, FileStep::kOpen, kUpdateLockFile);
  }
  int waitMilliseconds = PlatformLockWaitMilliseconds();
  int error = WaitForLock(fd, waitMilliseconds);
  if (error == 0) return std::nullopt;  // fd stays open: the lock lasts to the end
  FailOnFile(out, FileStep::kLock, kUpdateLockFile);
  int32_t waitSeconds = static_cast<int32_t>((int64_t{waitMilliseconds} + 500) / 1000);  // whole, rounded
  if (error == EWOULDBLOCK)
    TellFailure(Format("merol: another run in this directory held %s for %d %s\n", kUpdateLockFile,
                       waitSeconds, Seconds(waitSeconds)));
  else
    TellFailure(Format("merol: can't lock %s: %s\n", kUpdateLockFile, std::strerror(error)));
  close(fd);
  return 2;
}
