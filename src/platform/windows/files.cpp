// Files on Windows. Every file is opened sharing reading, writing and
// deleting, so that the mailer can go on writing its log, rotate it and
// remove it while a run copies it, and a run's own files can be removed
// and renamed over while open, as on POSIX.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>

#include "platform/system.h"
#include "platform/windows/win32.h"

// After windows.h, which it needs.
#include <aclapi.h>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr const char* kLinkNotFollowed = "a symbolic link, not followed";
constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kLinkNotReplaced = "a symbolic link, not replaced";
constexpr const char* kMoreThanOneLink = "a file of more than one link, not read";

HANDLE Open(const std::string& name, DWORD access, DWORD disposition, DWORD flags) {
  return CreateFileW(Wide(name).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

// Windows refuses a directory opened as a file, or renamed over, as access
// denied; POSIX says what stands there.
bool FailOnName(const std::string& name) {
  DWORD error = GetLastError();
  errno = ErrnoOf(error);
  DWORD attributes = error == ERROR_ACCESS_DENIED ? GetFileAttributesW(Wide(name).c_str()) : 0;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
  return false;
}

FileHandle OpenOrFail(HANDLE handle, const std::string& name) {
  if (handle == INVALID_HANDLE_VALUE) FailOnName(name);
  return FileOf(handle);
}

// A FILETIME counts 100 ns from 1601; the POSIX time counts seconds from 1970.
constexpr int64_t kFileTimeOf1970 = 116444736000000000;

void SetModified(const FILETIME& time, FileStatus* status) {
  int64_t ticks = static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  int64_t since1970 = ticks - kFileTimeOf1970;
  int64_t seconds = since1970 / 10000000;
  int64_t rest = since1970 % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  status->modifiedSeconds = seconds;
  status->modifiedNanoseconds = static_cast<int32_t>(rest * 100);
}

bool IsDisk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

OpenedFile Refused(std::string reason) {
  OpenedFile file;
  file.reason = std::move(reason);
  return file;
}

OpenedFile FailedOpen() {
  DWORD error = GetLastError();
  OpenedFile file = Refused(ErrorText(ErrnoOf(error)));
  file.missing = ErrnoOf(error) == ENOENT;
  return file;
}

// What a probe of the name found, for the refusals. A record of our own
// refuses a second link too: a hard link planted to another file.
std::string RefusalOf(HANDLE probe, bool linksRefused, bool oneLink = false) {
  if (!IsDisk(probe)) return kNotRegular;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(probe, &info)) return ErrorText(ErrnoOf(GetLastError()));
  if (linksRefused && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kLinkNotFollowed;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ErrorText(EISDIR);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return kNotRegular;
  if (oneLink && info.nNumberOfLinks > 1) return kMoreThanOneLink;
  return "";
}

// A probe that neither reads nor writes.
HANDLE Probe(const std::string& name, DWORD disposition, bool linksRefused) {
  return Open(name, 0, disposition,
              FILE_FLAG_BACKUP_SEMANTICS | (linksRefused ? FILE_FLAG_OPEN_REPARSE_POINT : 0));
}

char RandomLetter(uint64_t& state) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  state = state * 6364136223846793005u + 1442695040888963407u;
  return kLetters[(state >> 33) % (sizeof kLetters - 1)];
}

uint64_t Seed() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<uint64_t>(counter.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32) ^ GetTickCount64();
}

FileHandle CreateExclusive(const std::string& name, DWORD access) {
  return OpenOrFail(Open(name, access, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT),
                    name);
}

// The file the probe judged, opened again through it for access; the probe
// closed either way.
OpenedFile OpenedThrough(HANDLE probe, DWORD access, const std::string& refusal) {
  if (!refusal.empty()) {
    CloseHandle(probe);
    return Refused(refusal);
  }
  HANDLE opened = ReOpenFile(probe, access, kShareAll, 0);
  CloseHandle(probe);
  if (opened == INVALID_HANDLE_VALUE) return FailedOpen();
  OpenedFile file;
  file.file = FileOf(opened);
  return file;
}

}  // namespace

// A probe that neither reads nor writes judges the name first, so that a
// device is never opened for reading (opening one can act on it); the file
// is then opened again through the probe, so that what was judged is what
// is read. Our own records refuse a reparse point (a link, a junction).
OpenedFile OpenRegularFile(const std::string& name, LinkRule links) {
  bool linksRefused = links == LinkRule::kNeverFollow;
  HANDLE probe = Probe(name, OPEN_EXISTING, linksRefused);
  if (probe == INVALID_HANDLE_VALUE) return FailedOpen();
  return OpenedThrough(probe, GENERIC_READ, RefusalOf(probe, linksRefused, linksRefused));
}

FileHandle OpenForReading(const std::string& name) {
  return OpenOrFail(Open(name, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL), name);
}

FileHandle CreateNewFile(const std::string& name) {
  return CreateExclusive(name, GENERIC_READ | GENERIC_WRITE);
}

FileHandle CreateFileBeside(const std::string& target, std::string* temporary) {
  uint64_t state = Seed();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target + '.';
    for (int i = 0; i < 6; ++i) name += RandomLetter(state);
    FileHandle file = CreateExclusive(name, GENERIC_READ | GENERIC_WRITE);
    if (file.IsOpen()) {
      *temporary = name;
      return file;
    }
    if (errno != EEXIST) return file;
  }
  errno = EEXIST;
  return FileHandle();
}

// A probe of what stands there, a missing file then created by it.
FileHandle CreateReplacement(const std::string& target, std::string* temporary, std::string* reason) {
  HANDLE probe = Probe(target, OPEN_EXISTING, true);
  if (probe != INVALID_HANDLE_VALUE) {
    std::string refusal = RefusalOf(probe, true);
    CloseHandle(probe);
    *reason = refusal == kLinkNotFollowed ? kLinkNotReplaced : refusal;
    if (!reason->empty()) return FileHandle();
  } else if (int error = ErrnoOf(GetLastError()); error != ENOENT) {
    *reason = ErrorText(error);
    return FileHandle();
  }
  FileHandle file = CreateFileBeside(target, temporary);
  if (!file.IsOpen()) *reason = ErrorText(errno);
  return file;
}

// Appending only: every write goes to the end, whoever else appends. The
// probe creates a missing file, so that a device name (NUL, COM1) is
// judged before it is ever opened for writing.
OpenedFile OpenForAppending(const std::string& name) {
  HANDLE probe = Probe(name, OPEN_ALWAYS, false);
  if (probe == INVALID_HANDLE_VALUE) {
    FailOnName(name);
    OpenedFile failed = Refused(ErrorText(errno));
    failed.missing = errno == ENOENT;
    return failed;
  }
  return OpenedThrough(probe, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, RefusalOf(probe, false));
}

bool CloseFile(FileHandle& file) {
  HANDLE handle = HandleOf(file);
  file = FileHandle();
  return CloseHandle(handle) || FailWithLastError();
}

namespace {

DWORD Clipped(size_t size) { return static_cast<DWORD>(std::min<size_t>(size, 1u << 30)); }

// The end of a pipe whose writer has gone, and a read past a file's end,
// are the file's end.
int64_t ReadResult(BOOL done, DWORD count) {
  if (done) return count;
  DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  errno = ErrnoOf(error);
  return -1;
}

}  // namespace

int64_t ReadSome(FileHandle file, char* buffer, size_t size) {
  DWORD count = 0;
  BOOL done = ReadFile(HandleOf(file), buffer, Clipped(size), &count, nullptr);
  return ReadResult(done, count);
}

// A read at an offset moves a Windows file's place: it is put back, so
// that a sequential read after it goes on where it stood. Writes do not
// depend on the place (each goes to the end), so a read on one thread
// while another writes the same file does no harm.
int64_t ReadSomeAt(FileHandle file, char* buffer, size_t size, uint64_t offset) {
  HANDLE handle = HandleOf(file);
  LARGE_INTEGER place = {};
  bool placed = SetFilePointerEx(handle, LARGE_INTEGER{}, &place, FILE_CURRENT);
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  BOOL done = ReadFile(handle, buffer, Clipped(size), &count, &at);
  int64_t result = ReadResult(done, count);
  if (placed) SetFilePointerEx(handle, place, nullptr, FILE_BEGIN);
  return result;
}

// Every file the run writes it writes from empty, or appends to: each write
// goes to the end (offset all ones), so that a read at an offset on another
// thread never moves where the copy goes on.
size_t WriteWhatFits(FileHandle file, const char* data, size_t size) {
  HANDLE handle = HandleOf(file);
  bool disk = IsDisk(handle);
  size_t done = 0;
  while (done < size) {
    OVERLAPPED end = {};
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    if (!WriteFile(handle, data + done, Clipped(size - done), &written, disk ? &end : nullptr)) {
      FailWithLastError();
      break;
    }
    if (written == 0) break;
    done += written;
  }
  return done;
}

int64_t CurrentPlace(FileHandle file) {
  HANDLE handle = HandleOf(file);
  LARGE_INTEGER place = {};
  if (!IsDisk(handle)) {
    errno = ESPIPE;
    return -1;
  }
  if (SetFilePointerEx(handle, LARGE_INTEGER{}, &place, FILE_CURRENT)) return place.QuadPart;
  FailWithLastError();
  return -1;
}

bool Rewind(FileHandle file) {
  HANDLE handle = HandleOf(file);
  if (!IsDisk(handle)) {
    errno = ESPIPE;
    return false;
  }
  return SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || FailWithLastError();
}

// A file open only for appending is opened again to be cut.
bool TruncateFile(FileHandle file, uint64_t size) {
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  HANDLE handle = HandleOf(file);
  if (SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) return true;
  HANDLE writing = ReOpenFile(handle, GENERIC_WRITE, kShareAll, 0);
  if (writing == INVALID_HANDLE_VALUE) return FailWithLastError();
  bool cut = SetFileInformationByHandle(writing, FileEndOfFileInfo, &end, sizeof end) || FailWithLastError();
  CloseHandle(writing);
  return cut;
}

bool SyncFileData(FileHandle file) { return FlushFileBuffers(HandleOf(file)) || FailWithLastError(); }

// NTFS keeps its directories in its journal, and a rename over a record is
// made with MOVEFILE_WRITE_THROUGH: a directory's sync counts as done.
bool SyncDirectoryWith(const char*, bool (*)(FileHandle)) { return true; }

bool StatusOfFile(FileHandle file, FileStatus* status) {
  HANDLE handle = HandleOf(file);
  *status = FileStatus();
  // A pipe or a character device is there, but is no regular file.
  if (!IsDisk(handle)) return GetFileType(handle) != FILE_TYPE_UNKNOWN || FailWithLastError();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return FailWithLastError();
  status->regular = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  status->size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  status->identity.device = info.dwVolumeSerialNumber;
  status->identity.file = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  SetModified(info.ftLastWriteTime, status);
  return true;
}

bool StatusOfName(const std::string& name, FileStatus* status) {
  HANDLE probe = Open(name, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (probe == INVALID_HANDLE_VALUE) return FailWithLastError();
  bool known = StatusOfFile(FileOf(probe), status);
  int error = errno;
  CloseHandle(probe);
  errno = error;
  return known;
}

int LookUpName(const std::string& name) {
  if (GetFileAttributesW(Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
  return ErrnoOf(GetLastError());
}

bool NamesExistingFile(const std::string& name) {
  FileStatus status;
  return !name.empty() && StatusOfName(name, &status);
}

bool RemoveFile(const std::string& name) { return DeleteFileW(Wide(name).c_str()) || FailWithLastError(); }

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
         FailOnName(to);
}

std::vector<std::string> NamesInDirectory() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(L"*", &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(Narrow(entry.cFileName));
  while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The token's user, or the owner it gives the files it makes (an elevated
// administrator's are the Administrators group's).
bool OwnedByThisRun(PSID owner) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  alignas(TOKEN_USER) char user[256], made[256];
  DWORD size = 0;
  bool ours = (GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
               EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid)) ||
              (GetTokenInformation(token, TokenOwner, made, sizeof made, &size) &&
               EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(made)->Owner));
  CloseHandle(token);
  return ours;
}

// A file system without owners (FAT) has none to tell apart: the file counts
// as the run's.
bool IsOurs(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return true;
  bool ours = !owner || OwnedByThisRun(owner);
  LocalFree(descriptor);
  return ours;
}

}  // namespace

// Judged and removed through one handle, never through a link: what was
// judged is what goes.
void RemoveOwnRegularFile(const std::string& name) {
  HANDLE file = Open(name, READ_CONTROL | DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (IsDisk(file) && GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & kNotPlain) == 0 &&
      IsOurs(file)) {
    FILE_DISPOSITION_INFO removal = {TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &removal, sizeof removal);
  }
  CloseHandle(file);
}

// Windows has no copy inside the system from one place to another: the
// block copy reads and writes.
int64_t CopyInsideSystem(FileHandle, FileHandle, size_t) {
  errno = ENOSYS;
  return -1;
}

bool OpenPipe(FileHandle* readEnd, FileHandle* writeEnd) {
  HANDLE reading, writing;
  if (!CreatePipe(&reading, &writing, nullptr, 1 << 20)) return FailWithLastError();
  *readEnd = FileOf(reading);
  *writeEnd = FileOf(writing);
  return true;
}

uint64_t FileSizeLimit() { return UINT64_MAX; }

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
