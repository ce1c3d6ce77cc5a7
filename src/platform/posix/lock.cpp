/*
 * Opens or creates a lock file and takes an exclusive flock on it; a separate check names a file's
 * owner when that is another user.
 */
#include "platform/lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/descriptors.h"

// O_NONBLOCK so that a FIFO there cannot stall the open.
OpenedLock OpenLockFile(const std::string& name) {
  OpenedLock lock;
  int fd = open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    lock.error = errno;
    lock.reason = OpenFailureReason(lock.error);
    return lock;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    lock.reason = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    lock.reason = NotRegularReason(info.st_mode);
  } else {
    // The descriptor stays open on success, since closing it would give up a lock taken through
    // it.
    lock.file = HandleOf(fd);
    return lock;
  }
  close(fd);
  return lock;
}

// LOCK_NB returns EWOULDBLOCK at once when the lock is held elsewhere.
int TryLockFile(FileHandle file) { return flock(DescriptorOf(file), LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

namespace {

std::string UserName(uid_t user) {
  const passwd* entry = getpwuid(user);
  return entry ? entry->pw_name : "user " + std::to_string(user);
}

}  // namespace

std::string ForeignOwnerOf(const std::string& name) {
  struct stat info;
  // Root, a name that cannot be looked up and the user's own file all give the empty answer.
  if (geteuid() == 0 || lstat(name.c_str(), &info) != 0 || info.st_uid == geteuid()) return "";
  return UserName(info.st_uid);
}
