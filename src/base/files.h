// Files opened only for what they claim to be, and whole writes and reads
// that a signal does not cut short.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// How a link in the name's last component is treated.
enum class LinkRule {
  kNeverFollow,  // a record of our own: a link there was planted
  // The sysop's own (binkd.log linked to /var/log/...), but as root only a
  // link root owns: anyone who can write the directory can plant one.
  kFollowUnlessPlanted,
};

struct OpenedFile {
  int fd = -1;           // open for reading, blocking; -1 when it failed
  bool missing = false;  // nothing stands under the name
  std::string reason;    // why it failed, as the system words it or ours
};

// Opens an existing regular file (a /proc file is one) for reading. A FIFO,
// a device or a directory is refused without waiting on it or reading it.
OpenedFile OpenRegularFile(const std::string& name, LinkRule links);

// The words of a refusal: for a file that is not a regular one, and for an
// open that failed with the error (a link in a name opened O_NOFOLLOW).
std::string NotRegularReason(mode_t mode);
std::string OpenFailureReason(int error);

// The permissions that open(2) with 0666 gives a new file under the umask.
mode_t PermissionsOfNewFile();

// Whether something, of any kind, stands under the name.
bool NamesExistingFile(const std::string& name);

// The names in the current directory, sorted; none when it cannot be read.
std::vector<std::string> NamesInDirectory();

// Removes a file that a killed run of ours left: only a regular file, and
// only one the user the run runs as owns.
void RemoveOwnRegularFile(const std::string& name);

// False when the system refuses or writes nothing (a full disk), with errno.
bool WriteAll(int fd, const char* data, size_t size);

// How much of the data went out: all of it, or less when the system refused
// or wrote nothing, with errno.
size_t WriteWhatFits(int fd, const char* data, size_t size);

// read(2), tried again after EINTR.
ssize_t ReadSome(int fd, char* buffer, size_t size);

// pread(2), tried again after EINTR.
ssize_t ReadSomeAt(int fd, char* buffer, size_t size, off_t offset);

// On some processors the kernel copies into a buffer that does not start
// on a page much more slowly.
struct PageAlignedBuffer {
  std::vector<char> storage;
  char* data = nullptr;  // the first page start in the storage
  size_t size = 0;
};
void MakePageAligned(PageAlignedBuffer& buffer, size_t size);
