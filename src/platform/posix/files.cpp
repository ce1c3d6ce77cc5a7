#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/posix.h"

namespace platform {

namespace {

constexpr const char* kLinkNotFollowed = "a symbolic link, not followed";
constexpr const char* kLinkNotReplaced = "a symbolic link, not replaced";
constexpr const char* kMoreThanOneLink = "a file of more than one link, not read";
constexpr const char* kOwnedByAnother = "owned by another user, not read as root";

OpenedFile Refused(std::string reason) {
  OpenedFile file;
  file.reason = std::move(reason);
  return file;
}

OpenedFile Failed(int error, std::string reason) {
  OpenedFile file = Refused(std::move(reason));
  // A followed link whose target is gone also counts as missing, since stat then fails with
  // ENOENT.
  file.missing = error == ENOENT;
  return file;
}

OpenedFile Failed(int error) { return Failed(error, std::strerror(error)); }

bool SameFile(const struct stat& a, const struct stat& b) {
  // An inode number is unique only within its device, so both must match.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool MayFollow(const struct stat& link, LinkRule links) {
  // Root follows only links that root owns: a link of user 1000 is refused to root, yet user 1000
  // may follow any link under the same rule.
  return links == LinkRule::kFollowUnlessPlanted && (geteuid() != 0 || link.st_uid == 0);
}

// The link judged is still the one there, and it leads to the file opened:
// a link put in its place for the moment of the open is caught.
bool StillLeadsTo(const std::string& name, const struct stat& link, const struct stat& opened) {
  struct stat now, target;
  return lstat(name.c_str(), &now) == 0 && S_ISLNK(now.st_mode) && SameFile(now, link) &&
         now.st_uid == link.st_uid && stat(name.c_str(), &target) == 0 && SameFile(target, opened);
}

// For refusals after the open: the descriptor is closed here, so the caller must not use it again.
OpenedFile Refuse(int fd, std::string reason) {
  close(fd);
  return Refused(std::move(reason));
}

// A record of our own with a second link is another file too (a hard link
// planted where fs.protected_hardlinks is off), and one another user owns
// was not written by root's runs.
std::string RecordRefusal(const struct stat& opened) {
  if (opened.st_nlink > 1) return kMoreThanOneLink;
  if (geteuid() == 0 && opened.st_uid != 0) return kOwnedByAnother;
  return "";
}

// What was opened without waiting is judged again, then made to block.
OpenedFile OpenedIfRegular(int fd, LinkRule links) {
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    int error = errno;
    return Refuse(fd, std::strerror(error));
  }
  if (!S_ISREG(opened.st_mode)) return Refuse(fd, NotRegularReason(opened.st_mode));
  std::string refusal = links == LinkRule::kNeverFollow ? RecordRefusal(opened) : "";
  if (!refusal.empty()) return Refuse(fd, refusal);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int error = errno;
    return Refuse(fd, std::strerror(error));
  }
  OpenedFile file;
  file.file = HandleOf(fd);
  return file;
}

mode_t PermissionsOfNewFile() {
  // The umask can only be read by setting it, so it is put back at once. With a umask of 022 the
  // result is 0666 & ~022 = 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

FileStatus StatusOf(const struct stat& info) {
  FileStatus status;
  status.regular = S_ISREG(info.st_mode);
  status.size = static_cast<int64_t>(info.st_size);
  // Device and inode together, so that a status taken by name and one taken by handle can be
  // matched.
  status.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  status.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  status.modifiedNanoseconds = static_cast<int32_t>(info.st_mtim.tv_nsec);
  return status;
}

}  // namespace

std::string NotRegularReason(mode_t mode) {
  return S_ISDIR(mode) ? std::strerror(EISDIR) : "not a regular file";
}

// ELOOP means a link at the name itself only when the open used O_NOFOLLOW. With links followed it
// means too long a chain, which is why OpenRegularFile uses this text only for names that were not
// links.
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
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followed ? 0 : O_NOFOLLOW));
  if (fd < 0) return followed ? Failed(errno) : Failed(errno, OpenFailureReason(errno));
  struct stat opened;
  if (followed && fstat(fd, &opened) == 0 && !StillLeadsTo(name, entry, opened))
    return Refuse(fd, kLinkNotFollowed);
  return OpenedIfRegular(fd, links);
}

// Follows links and does not check the file type, unlike OpenRegularFile.
FileHandle OpenForReading(const std::string& name) {
  return HandleOf(open(name.c_str(), O_RDONLY | O_CLOEXEC));
}

FileHandle CreateNewFile(const std::string& name) {
  // O_EXCL fails when the name exists in any form, even as a dangling link, so nothing already
  // there is opened or emptied.
  return HandleOf(open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

// mkstemp makes it the owner's only; it is then given what open(2) with 0666
// would give under the umask.
FileHandle CreateFileBeside(const std::string& target, std::string* temporary) {
  // Being in the target's own directory keeps a later rename within one file system. mkstemp
  // overwrites the six X's in place, so name then holds the real name.
  std::string name = target + ".XXXXXX";
  int fd = mkstemp(&name[0]);
  if (fd < 0) return FileHandle();
  if (fchmod(fd, PermissionsOfNewFile()) != 0) {
    // close and unlink may change errno, so the cause of the fchmod failure is kept across them.
    int error = errno;
    close(fd);
    unlink(name.c_str());
    errno = error;
    return FileHandle();
  }
  *temporary = name;
  return HandleOf(fd);
}

FileHandle CreateReplacement(const std::string& target, std::string* temporary, std::string* reason) {
  struct stat entry;
  bool exists = lstat(target.c_str(), &entry) == 0;
  if (!exists && errno != ENOENT) {
    *reason = std::strerror(errno);
    return FileHandle();
  }
  if (exists && !S_ISREG(entry.st_mode)) {
    *reason = S_ISLNK(entry.st_mode) ? kLinkNotReplaced : NotRegularReason(entry.st_mode);
    return FileHandle();
  }
  FileHandle file = CreateFileBeside(target, temporary);
  if (!file.IsOpen()) {
    *reason = std::strerror(errno);
    return file;
  }
  if (!exists) return file;
  // A group the run may not give (it is no member) takes the group's
  // permissions with it: the new file is never open to more than the old.
  mode_t mode = entry.st_mode & 0777;
  if (fchown(DescriptorOf(file), static_cast<uid_t>(-1), entry.st_gid) != 0) mode &= ~mode_t{0070};
  if (fchmod(DescriptorOf(file), mode) == 0) return file;
  *reason = std::strerror(errno);
  CloseFile(file);
  unlink(temporary->c_str());
  return FileHandle();
}

// Judged by name first, as OpenRegularFile judges; a missing file is
// created. Root follows no link, another user the links of the directory.
OpenedFile OpenForAppending(const std::string& name) {
  bool root = geteuid() == 0;
  struct stat entry, target;
  if (lstat(name.c_str(), &entry) == 0) {
    if (S_ISLNK(entry.st_mode) && root) return Refused(kLinkNotFollowed);
    if (stat(name.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
      return Refused(NotRegularReason(target.st_mode));
  }
  int fd =
      open(name.c_str(),
           O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (root ? O_NOFOLLOW : 0), 0666);
  if (fd < 0) return root ? Failed(errno, OpenFailureReason(errno)) : Failed(errno);
  return OpenedIfRegular(fd, LinkRule::kFollowUnlessPlanted);
}

bool CloseFile(FileHandle& file) {
  int fd = DescriptorOf(file);
  // The caller's handle is reset before the close, so that even a failed close leaves no stale
  // descriptor number to use or close twice.
  file = FileHandle();
  return close(fd) == 0;
}

// Returns 0 at end of file and -1 on failure; a count below size is not an error.
int64_t ReadSome(FileHandle file, char* buffer, size_t size) {
  ssize_t count;
  do count = read(DescriptorOf(file), buffer, size);
  while (count < 0 && errno == EINTR);
  return count;
}

// pread leaves the file's own position where it was, so this can be mixed with ReadSome.
int64_t ReadSomeAt(FileHandle file, char* buffer, size_t size, uint64_t offset) {
  ssize_t count;
  do count = pread(DescriptorOf(file), buffer, size, static_cast<off_t>(offset));
  while (count < 0 && errno == EINTR);
  return count;
}

// A result below size means that writing stopped: if 4 of 10 bytes go out and the disk is then
// full, it returns 4.
size_t WriteWhatFits(FileHandle file, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t written = write(DescriptorOf(file), data + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  return done;
}

// Gives -1 where there is no position, as on a pipe.
int64_t CurrentPlace(FileHandle file) { return lseek(DescriptorOf(file), 0, SEEK_CUR); }

bool Rewind(FileHandle file) { return lseek(DescriptorOf(file), 0, SEEK_SET) == 0; }

// A size beyond the end lengthens the file with zero bytes.
bool TruncateFile(FileHandle file, uint64_t size) {
  return ftruncate(DescriptorOf(file), static_cast<off_t>(size)) == 0;
}

// fsync writes out the metadata as well as the data.
bool SyncFileData(FileHandle file) { return fsync(DescriptorOf(file)) == 0; }

bool SyncDirectoryWith(const char* directory, bool (*syncFile)(FileHandle file)) {
  int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = syncFile(HandleOf(fd)) || errno == EINVAL || errno == ENOTSUP;
  int error = errno;
  close(fd);
  errno = error;
  return synced;
}

bool StatusOfFile(FileHandle file, FileStatus* status) {
  struct stat info;
  if (fstat(DescriptorOf(file), &info) != 0) return false;
  *status = StatusOf(info);
  return true;
}

bool StatusOfName(const std::string& name, FileStatus* status) {
  struct stat info;
  // Follows links, so the status is the target's; on failure *status is left untouched.
  if (stat(name.c_str(), &info) != 0) return false;
  *status = StatusOf(info);
  return true;
}

int LookUpName(const std::string& name) {
  struct stat info;
  // lstat, so a dangling link counts as present; NamesExistingFile, which follows links, says
  // false for it.
  return lstat(name.c_str(), &info) == 0 ? 0 : errno;
}

bool NamesExistingFile(const std::string& name) {
  struct stat info;
  return !name.empty() && stat(name.c_str(), &info) == 0;
}

// A link is removed itself, not its target.
bool RemoveFile(const std::string& name) { return unlink(name.c_str()) == 0; }

bool RenameOver(const std::string& from, const std::string& to) {
  // An existing target is replaced in one step; a rename across file systems fails.
  return rename(from.c_str(), to.c_str()) == 0;
}

std::vector<std::string> NamesInDirectory() {
  std::vector<std::string> names;
  DIR* directory = opendir(".");
  if (!directory) return names;
  while (dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
  // The list includes "." and "..", and is sorted because readdir promises no order.
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveOwnRegularFile(const std::string& name) {
  struct stat info;
  // lstat sees a link as a link, so one is left alone, as is another user's file.
  if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
    unlink(name.c_str());
}

int64_t CopyInsideSystem(FileHandle from, FileHandle to, size_t bytes) {
  ssize_t count;
  // With null offsets both files' own positions move on by the count copied. That may be less than
  // bytes, so a full copy takes repeated calls.
  do count = copy_file_range(DescriptorOf(from), nullptr, DescriptorOf(to), nullptr, bytes, 0);
  while (count < 0 && errno == EINTR);
  return count;
}

uint64_t FileSizeLimit() {
  struct rlimit limit;
  // A limit that cannot be read counts as none.
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return static_cast<uint64_t>(limit.rlim_cur);
}

bool OpenPipe(FileHandle* readEnd, FileHandle* writeEnd) {
  int ends[2];
  // Close-on-exec keeps both ends out of programs started later; an inherited write end would hold
  // off the reader's end of file.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  *readEnd = HandleOf(ends[0]);
  *writeEnd = HandleOf(ends[1]);
  return true;
}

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
  if (geteuid() == 0 || lstat(name.c_str(), &info) != 0 || info.st_uid == geteuid()) return "";
  return UserName(info.st_uid);
}

}  // namespace platform
