#include "platform/lock.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/windows/win32.h"

namespace platform {

// Opened as it stands under the name, a reparse point (a link, a junction)
// not followed but refused, a directory or a device refused.
OpenedLock OpenLockFile(const std::string& name) {
  OpenedLock lock;
  HANDLE handle =
      CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    lock.error = ErrnoOf(GetLastError());
    lock.reason = ErrorText(lock.error);
    return lock;
  }
  lock.created = GetLastError() != ERROR_ALREADY_EXISTS;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    lock.reason = "not a regular file";
  } else if (!GetFileInformationByHandle(handle, &info)) {
    lock.reason = ErrorText(ErrnoOf(GetLastError()));
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    lock.reason = "a symbolic link, not followed";
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    lock.reason = ErrorText(EISDIR);
  } else {
    lock.file = FileOf(handle);
    return lock;
  }
  CloseHandle(handle);
  return lock;
}

// The whole of any file's range: the lock file is empty and never read.
int TryLockFile(FileHandle file) {
  OVERLAPPED from = {};
  if (LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                 &from))
    return 0;
  DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : ErrnoOf(error);
}

// The name is never removed here (below), so it always names the file.
bool LockFileStillNamed(FileHandle, const std::string&) { return true; }

// A file deleted while another run has it open stays in the way of every
// open of its name until that run closes it: the next run would fail to
// open the lock. And a lock file another user made does not stand in the
// way here (below), so there is nothing to mend by removing it.
bool RemoveHeldLockFile(const std::string&) { return false; }

// A lock file another user made is opened all the same where the directory
// lets one: there is no owner to name.
std::string ForeignOwnerOf(const std::string&) { return ""; }

}  // namespace platform
