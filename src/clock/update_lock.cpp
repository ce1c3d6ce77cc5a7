#include "clock/update_lock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/format.h"
#include "platform/errors.h"
#include "platform/lock.h"
#include "platform/platform.h"
#include "report/activity_log.h"

namespace {

constexpr std::chrono::milliseconds kRetry(10);

// Returns 0, or the errno value: EWOULDBLOCK when the wait ran out. On the
// monotonic clock: the run that holds the lock may step the clock.
int WaitForLock(FileHandle file, int waitMilliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    int error = TryLockFile(file);
    if (error == 0) return 0;
    if (error != EWOULDBLOCK && error != EINTR) return error;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(kRetry);
  }
}

// Left by a run as another user, root's most often, the lock is not ours to
// open: whoever takes the runs over must own it.
void TellOwnerOfLock(int error) {
  if (error != EACCES) return;
  std::string owner = ForeignOwnerOf(kUpdateLockFile);
  if (owner.empty()) return;
  Tell(Format("merol: %s belongs to %s: chown it to the user the service runs as, or remove it\n",
              kUpdateLockFile, owner.c_str()));
}

}  // namespace

RunEnd LockLastUpdate(const Output& out) {
  // Never deleted, so that two runs never lock two different files.
  OpenedLock lock = OpenLockFile(kUpdateLockFile);
  if (!lock.file.IsOpen()) {
    TellFailure(Format("merol: can't open %s: %s\n", kUpdateLockFile, lock.reason.c_str()));
    TellOwnerOfLock(lock.error);
    return FailOnFile(out, FileStep::kOpen, kUpdateLockFile);
  }
  int waitMilliseconds = PlatformLockWaitMilliseconds();
  int error = WaitForLock(lock.file, waitMilliseconds);
  if (error == 0) return std::nullopt;  // the file stays open: the lock lasts to the end
  FailOnFile(out, FileStep::kLock, kUpdateLockFile);
  int32_t waitSeconds = static_cast<int32_t>((int64_t{waitMilliseconds} + 500) / 1000);  // whole, rounded
  if (error == EWOULDBLOCK)
    TellFailure(Format("merol: another run in this directory held %s for %d %s\n", kUpdateLockFile,
                       waitSeconds, Seconds(waitSeconds)));
  else
    TellFailure(Format("merol: can't lock %s: %s\n", kUpdateLockFile, ErrorText(error)));
  CloseFile(lock.file);
  return 2;
}
