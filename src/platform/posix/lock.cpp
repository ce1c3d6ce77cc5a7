#include "platform/lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/descriptors.h"

namespace platform {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Made by this open, or else opened as it stands; a file removed between
// the two is made again.
int OpenOrCreate(const std::string& name, bool* created) {
  for (int attempt = 0;; ++attempt) {
    int fd = open(name.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0600);
    *created = fd >= 0;
    if (fd >= 0 || errno != EEXIST) return fd;
    fd = open(name.c_str(), kOpenFlags);
    if (fd >= 0 || errno != ENOENT || attempt == 100) return fd;
  }
}

}  // namespace

// O_NONBLOCK so that a FIFO there cannot stall the open.
OpenedLock OpenLockFile(const std::string& name) {
  OpenedLock lock;
  int fd = OpenOrCreate(name, &lock.created);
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
    lock.file = HandleOf(fd);
    return lock;
  }
  close(fd);
  return lock;
}

// LOCK_NB returns EWOULDBLOCK at once when the lock is held elsewhere.
int TryLockFile(FileHandle file) { return flock(DescriptorOf(file), LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

// A removed file has no links left; the inode number is compared as well,
// for a name given to another file. Not the device: on the overlay file
// systems of older kernels an open file and its name tell different ones.
bool LockFileStillNamed(FileHandle file, const std::string& name) {
  struct stat held, named;
  return fstat(DescriptorOf(file), &held) == 0 && held.st_nlink > 0 && lstat(name.c_str(), &named) == 0 &&
         held.st_ino == named.st_ino;
}

bool RemoveHeldLockFile(const std::string& name) { return unlink(name.c_str()) == 0; }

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

}  // namespace platform
