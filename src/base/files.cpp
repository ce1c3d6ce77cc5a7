#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kLinkNotFollowed = "a symbolic link, not followed";

OpenedFile Refused(std::string reason) {
  OpenedFile file;
  file.reason = std::move(reason);
  return file;
}

OpenedFile Failed(int error, std::string reason) {
  OpenedFile file = Refused(std::move(reason));
  file.missing = error == ENOENT;
  return file;
}

OpenedFile Failed(int error) { return Failed(error, std::strerror(error)); }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool MayFollow(const struct stat& link, LinkRule links) {
  return links == LinkRule::kFollowUnlessPlanted && (geteuid() != 0 || link.st_uid == 0);
}

// The link judged is still the one there, and it leads to the file opened:
// a link put in its place for the moment of the open is caught.
bool StillLeadsTo(const std::string& name, const struct stat& link, const struct stat& opened) {
  struct stat now, target;
  return lstat(name.c_str(), &now) == 0 && S_ISLNK(now.st_mode) && SameFile(now, link) &&
         now.st_uid == link.st_uid && stat(name.c_str(), &target) == 0 && SameFile(target, opened);
}

OpenedFile Refuse(int fd, std::string reason) {
  close(fd);
  return Refused(std::move(reason));
}

}  // namespace

std::string NotRegularReason(mode_t mode) {
  return S_ISDIR(mode) ? std::strerror(EISDIR) : "not a regular file";
}

std::string OpenFailureReason(int error) { return error == ELOOP ? kLinkNotFollowed : std::strerror(error); }

// Judged by name first, so that a device is never opened (opening one can
// act on it); O_NONBLOCK in case a FIFO is put there meanwhile, then judged
// again by what was opened.
OpenedFile OpenRegularFile(const std::string& name, LinkRule links) {
  struct stat entry, target;
  if (lstat(name.c_str(), &entry) != 0) return Failed(errno);
  bool followed = S_ISLNK(entry.st_mode);
  if (followed && !MayFollow(entry, links)) return Refused(kLinkNotFollowed);
  if (stat(name.c_str(), &target) != 0) return Failed(errno);
  if (!S_ISREG(target.st_mode)) return Refused(NotRegularReason(target.st_mode));
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followed ? 0 : O_NOFOLLOW));
  if (fd < 0) return followed ? Failed(errno) : Failed(errno, OpenFailureReason(errno));
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    int error = errno;
    return Refuse(fd, std::strerror(error));
  }
  if (!S_ISREG(opened.st_mode)) return Refuse(fd, NotRegularReason(opened.st_mode));
  if (followed && !StillLeadsTo(name, entry, opened)) return Refuse(fd, kLinkNotFollowed);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int error = errno;
    return Refuse(fd, std::strerror(error));
  }
  OpenedFile file;
  file.fd = fd;
  return file;
}

bool WriteAll(int fd, const char* data, size_t size) { return WriteWhatFits(fd, data, size) == size; }

size_t WriteWhatFits(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t written = write(fd, data + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  return done;
}

ssize_t ReadSome(int fd, char* buffer, size_t size) {
  ssize_t count;
  do count = read(fd, buffer, size);
  while (count < 0 && errno == EINTR);
  return count;
}

ssize_t ReadSomeAt(int fd, char* buffer, size_t size, off_t offset) {
  ssize_t count;
  do count = pread(fd, buffer, size, offset);
  while (count < 0 && errno == EINTR);
  return count;
}

void MakePageAligned(PageAlignedBuffer& buffer, size_t size) {
  constexpr size_t kPageBytes = 4096;
  buffer.storage.resize(size + kPageBytes);
  uintptr_t start = reinterpret_cast<uintptr_t>(buffer.storage.data());
  buffer.data = buffer.storage.data() + (kPageBytes - start % kPageBytes) % kPageBytes;
  buffer.size = size;
}

mode_t PermissionsOfNewFile() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool NamesExistingFile(const std::string& name) {
  struct stat info;
  return !name.empty() && stat(name.c_str(), &info) == 0;
}

std::vector<std::string> NamesInDirectory() {
  std::vector<std::string> names;
  DIR* directory = opendir(".");
  if (!directory) return names;
  while (dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveOwnRegularFile(const std::string& name) {
  struct stat info;
  if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
    unlink(name.c_str());
}
