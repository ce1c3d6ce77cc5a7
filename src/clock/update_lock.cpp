#include "clock/update_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "base/format.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "report/activity_log.h"

namespace {

constexpr std::chrono::milliseconds kRetry(10);

// Returns 0, or the errno value: EWOULDBLOCK when the wait ran out. On the
// monotonic clock: the run that holds the lock may step the clock.
int WaitForLock(platform::FileHandle file, int waitMilliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    int error = platform::TryLockFile(file);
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
  std::string owner = platform::ForeignOwnerOf(kUpdateLockFile);
  if (owner.empty()) return;
  StderrEvenIfQuiet(
      Format("merol: %s belongs to %s: chown it to the user the service runs as, or remove it\n",
             kUpdateLockFile, owner.c_str()));
}

}  // namespace

UpdateLock LockLastUpdate(Output& out) {
  int waitMilliseconds = platform::LockWaitMilliseconds();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  platform::OpenedLock lock;
  int error = 0;
  // A file whose name went while this run waited on it (the run that held it
  // removed it) is let go, and the name opened again: two runs never hold
  // two different files. Within the same wait.
  for (;;) {
    lock = platform::OpenLockFile(kUpdateLockFile);
    if (!lock.file.IsOpen()) {
      StderrAndSystemLog(Format("merol: can't open %s: %s\n", kUpdateLockFile, lock.reason.c_str()));
      TellOwnerOfLock(lock.error);
      return {FailOnFile(out, FileStep::kOpen, kUpdateLockFile), {}, false};
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    error = WaitForLock(lock.file, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (error != 0 || platform::LockFileStillNamed(lock.file, kUpdateLockFile)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      error = EWOULDBLOCK;
      break;
    }
    platform::CloseFile(lock.file);
  }
  // The file stays open: the lock lasts to the end.
  if (error == 0) return {std::nullopt, lock.file, lock.created};
  FailOnFile(out, FileStep::kLock, kUpdateLockFile);
  int32_t waitSeconds = static_cast<int32_t>((int64_t{waitMilliseconds} + 500) / 1000);  // whole, rounded
  if (error == EWOULDBLOCK)
    StderrAndSystemLog(Format("merol: another run in this directory held %s for %d %s\n", kUpdateLockFile,
                              waitSeconds, Seconds(waitSeconds)));
  else
    StderrAndSystemLog(Format("merol: can't lock %s: %s\n", kUpdateLockFile, platform::ErrorText(error)));
  platform::CloseFile(lock.file);
  return {2, {}, false};
}

void RemoveUnusedLock(const UpdateLock& lock, bool changed) {
  if (lock.file.IsOpen() && lock.created && !changed) (void)platform::RemoveHeldLockFile(kUpdateLockFile);
}
