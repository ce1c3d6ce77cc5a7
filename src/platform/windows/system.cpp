// The system on Windows. Its C library differs from POSIX's in the calls
// below, and its clock_gettime is the program's own (at the end).
#include "platform/system.h"

#include <pthread_time.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/windows/win32.h"

namespace platform {

std::wstring Wide(std::string_view text, UINT fallbackCodePage) {
  if (text.empty()) return std::wstring();
  int size = static_cast<int>(text.size());
  UINT page = CP_UTF8;
  int length = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) {
    page = fallbackCodePage;
    length = MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
  }
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(page, page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(), size, &wide[0], length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &narrow[0], length, nullptr, nullptr);
  return narrow;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_NOT_ALL_ASSIGNED:
      return EPERM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    case ERROR_BUSY:
    case ERROR_DRIVE_LOCKED:
      return EBUSY;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return ENOSYS;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

bool FailWithLastError() {
  errno = ErrnoOf(GetLastError());
  return false;
}

// glibc's words for every value the services above can leave, and for the
// C library's own that Windows words otherwise.
const char* ErrorText(int error) {
  switch (error) {
    case EPERM:
      return "Operation not permitted";
    case ENOENT:
      return "No such file or directory";
    case EINTR:
      return "Interrupted system call";
    case EIO:
      return "Input/output error";
    case EBADF:
      return "Bad file descriptor";
    case ENOMEM:
      return "Cannot allocate memory";
    case EACCES:
      return "Permission denied";
    case EBUSY:
      return "Device or resource busy";
    case EEXIST:
      return "File exists";
    case EXDEV:
      return "Invalid cross-device link";
    case EISDIR:
      return "Is a directory";
    case EINVAL:
      return "Invalid argument";
    case EMFILE:
      return "Too many open files";
    case EFBIG:
      return "File too large";
    case ENOSPC:
      return "No space left on device";
    case ESPIPE:
      return "Illegal seek";
    case EROFS:
      return "Read-only file system";
    case EPIPE:
      return "Broken pipe";
    case ENAMETOOLONG:
      return "File name too long";
    case ENOSYS:
      return "Function not implemented";
    case ENOTEMPTY:
      return "Directory not empty";
    case ELOOP:
      return "Too many levels of symbolic links";
    case EWOULDBLOCK:
      return "Resource temporarily unavailable";
    default:
      return std::strerror(error);
  }
}

// An empty value removes the variable.
void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }

int64_t UtcSeconds(std::tm* fields) { return static_cast<int64_t>(_mkgmtime(fields)); }

std::tm UtcFields(int64_t seconds) {
  std::tm broken{};
  time_t t = static_cast<time_t>(seconds);
  gmtime_s(&broken, &t);
  return broken;
}

int64_t ProcessId() { return static_cast<int64_t>(GetCurrentProcessId()); }

// The simulated system log's socket is a POSIX one: nothing is sent here.
bool SendLocalDatagram(const std::string&, const std::string&) { return false; }

const char* SetClockRight() {
  return "the right to change the system time (run as administrator, or see PRIVILEGES in merol.txt)";
}

const char* TimeServiceNames() { return "the Windows Time service (W32Time)"; }

// Windows has no man: the zip holds the manual as text.
const char* Manual() { return "merol.txt"; }

const char* SystemsName() { return "Windows"; }

}  // namespace platform

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// A count of ticks at so many a second.
void SetFromTicks(int64_t ticks, int64_t perSecond, timespec* time) {
  time->tv_sec = static_cast<time_t>(ticks / perSecond);
  time->tv_nsec = static_cast<long>(ticks % perSecond * kNanosecondsPerSecond / perSecond);
}

}  // namespace

// The C library's clock_gettime, which libstdc++'s std::chrono clocks call.
// MinGW's own lives in winpthread beside its clock_settime, which imports
// SetSystemTime: linked for the chrono clocks, it would put a call that sets
// the clock into the test build and the tests. This one only reads: the
// CMake build makes every program take it in winpthread's place.
extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr uint64_t kTicksFrom1601To1970 = UINT64_C(116444736000000000);
    SetFromTicks(static_cast<int64_t>(ticks - kTicksFrom1601To1970), 10000000, time);
    return 0;
  }
  if (clock == CLOCK_MONOTONIC) {
    LARGE_INTEGER frequency{}, counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    SetFromTicks(counter.QuadPart, frequency.QuadPart, time);
    return 0;
  }
  errno = EINVAL;
  return -1;
}
