// Files as the operating system keeps them: the one route to open, read,
// write, sync, lock, rename and remove them. No type of the system's own
// appears here.
//
// A call that fails leaves the reason in errno, as the C library does: the
// POSIX build's own values, and on Windows the nearest errno value mapped
// from GetLastError, so that ErrorText (platform/system.h) words a failure
// alike everywhere ("Permission denied", "No such file or directory").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An open file: its descriptor on POSIX, its HANDLE on Windows.
struct FileHandle {
  intptr_t value = -1;
  bool IsOpen() const { return value != -1; }
};

// How a link in the name's last component is treated.
enum class LinkRule {
  kNeverFollow,  // a record of our own: a link there was planted
  // The sysop's own (binkd.log linked to /var/log/...), but as root only a
  // link root owns: anyone who can write the directory can plant one.
  kFollowUnlessPlanted,
};

struct OpenedFile {
  FileHandle file;       // open as asked, blocking; closed when it failed
  bool missing = false;  // nothing stands under the name
  std::string reason;    // why it failed, as the system words it or ours
};

// Opens an existing regular file (a /proc file is one) for reading. A FIFO,
// a device or a directory is refused without waiting on it or reading it.
// The mailer may go on writing, renaming and removing it meanwhile. A
// record of our own (kNeverFollow) is refused too where it has more than
// one link (a hard link planted to another file), and on POSIX, in a run as
// root, where another user owns it.
OpenedFile OpenRegularFile(const std::string& name, LinkRule links);

// Opens a file for reading as the name leads to it.
FileHandle OpenForReading(const std::string& name);

// Creates a new file exclusively, for reading and writing, only the owner's
// to open: never through a link, EEXIST when anything has the name.
FileHandle CreateNewFile(const std::string& name);

// Creates a new file beside target, named target + ".XXXXXX" (six letters
// or digits in place of the X's), exclusively, with the permissions any new
// file is given; its name in *temporary.
FileHandle CreateFileBeside(const std::string& target, std::string* temporary);

// The file to be renamed over target, created beside it as
// CreateFileBeside makes it, once what stands under target is judged, a
// link not followed: nothing, or a regular file, whose permissions and
// group the new file takes on POSIX (where the group cannot be given, its
// permissions are not either). Anything else is refused and left as it is:
// a link "a symbolic link, not replaced", a device, a FIFO or a socket "not
// a regular file", a directory "Is a directory". None, with the reason.
FileHandle CreateReplacement(const std::string& target, std::string* temporary, std::string* reason);

// Opens a file for appending, creating it with the permissions any new file
// is given: only a regular file, judged as OpenRegularFile judges, and
// opened without waiting, so that a FIFO or a device is refused, never
// waited on or written. Root does not follow a link in the last component:
// whoever can write the directory could otherwise make root append to any
// file.
OpenedFile OpenForAppending(const std::string& name);

// Closes the file (the handle is closed either way); false when the system
// reports a failure, a write it could not finish among them.
bool CloseFile(FileHandle& file);

// Bytes read at the file's place, 0 at its end, -1 on failure; tried again
// where a signal cut the call short.
int64_t ReadSome(FileHandle file, char* buffer, size_t size);

// The same at an offset, the file's place untouched.
int64_t ReadSomeAt(FileHandle file, char* buffer, size_t size, uint64_t offset);

// How much of the data went out: all of it, or less when the system refused
// or wrote nothing (a full disk). The run writes a file only from empty or
// at its end, never after a rewind: on Windows each write goes to the end,
// so that a read at a place on another thread never moves where it goes.
size_t WriteWhatFits(FileHandle file, const char* data, size_t size);

// The file's place, -1 where it has none (a pipe).
int64_t CurrentPlace(FileHandle file);
bool Rewind(FileHandle file);

// Cuts the file to size bytes.
bool TruncateFile(FileHandle file, uint64_t size);

// Makes the file's data durable on the disk (fsync).
bool SyncFileData(FileHandle file);

// Opens the directory and syncs it with the build's own file sync
// (SyncFile in platform/machine.h, which the test build can make fail). A
// file system that cannot sync a directory at all (EINVAL, ENOTSUP)
// counts as done: there is nothing more it could do.
bool SyncDirectoryWith(const char* directory, bool (*syncFile)(FileHandle file));

// Which file it is: two names or handles with the same identity are one
// file (a device and an inode; a volume serial number and a file index).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

struct FileStatus {
  bool regular = false;  // a regular file, not a directory, device or FIFO
  int64_t size = 0;
  FileIdentity identity;
  int64_t modifiedSeconds = 0;  // the last change of its data, since 1970
  int32_t modifiedNanoseconds = 0;
};

bool StatusOfFile(FileHandle file, FileStatus* status);
// Follows a link to what it leads to.
bool StatusOfName(const std::string& name, FileStatus* status);

// 0 when something of any kind stands under the name, a link not followed;
// else the errno value: ENOENT when nothing does.
int LookUpName(const std::string& name);

// Whether something, of any kind, stands under the name.
bool NamesExistingFile(const std::string& name);

bool RemoveFile(const std::string& name);

// Renames from over to, replacing a file there in one step.
bool RenameOver(const std::string& from, const std::string& to);

// The names in the current directory, sorted; none when it cannot be read.
std::vector<std::string> NamesInDirectory();

// Removes a file that a killed run of ours left: only a regular file, and
// only one the user the run runs as owns.
void RemoveOwnRegularFile(const std::string& name);

// Copies up to bytes from the place of one file to that of the other inside
// the system (copy_file_range), both places moved on: the bytes copied, 0
// at the source's end, -1 with errno where the system will not (another
// file system, a special file, no such call).
int64_t CopyInsideSystem(FileHandle from, FileHandle to, size_t bytes);

// A pipe, both ends, that holds at least 64 KiB before a writer waits, as
// a Linux one does (the tests feed one to a reader).
bool OpenPipe(FileHandle* readEnd, FileHandle* writeEnd);

// The largest file the run may write, UINT64_MAX for no limit.
uint64_t FileSizeLimit();

// The lock file that lets one run at a time per directory decide and set.
struct OpenedLock {
  FileHandle file;       // closed when it failed
  bool created = false;  // this open made the file
  int error = 0;         // the open's errno value, 0 when it was opened but refused
  std::string reason;    // why it failed, as the system words it or ours
};

// Opens the lock file, creating it, only the owner's to open (whoever can
// open it can hold it); never through a link planted under its name, never
// waiting on a FIFO there; anything but a regular file is refused.
OpenedLock OpenLockFile(const std::string& name);

// Whether the file is still the one the name gives: a run that holds the
// lock may remove the name, and a run that waited on the file then holds a
// lock no later run will ask for, and must open the name again.
bool LockFileStillNamed(FileHandle file, const std::string& name);

// Removes the name of the lock file the run holds. Where a run still
// waiting on the file could not then create the name anew (Windows keeps a
// name in the way until every handle to the file is closed), the file
// stays; false then, and when the removal failed.
bool RemoveHeldLockFile(const std::string& name);

// Takes the lock on the whole file without waiting: 0, or the errno value,
// EWOULDBLOCK while another run holds it, EINTR where a signal cut it short.
// It is held while the file stays open.
int TryLockFile(FileHandle file);

// The user another than the run's own who owns the name (a link not
// followed), when the run is not root's; empty otherwise.
std::string ForeignOwnerOf(const std::string& name);

}  // namespace platform
