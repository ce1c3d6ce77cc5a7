// The machine's own services on Windows: the clock, the Windows Time
// service's state, the file sync, the memory figure, the lock wait and the
// system log (the event log). This is the only Windows file that sets the
// system clock.
#include "platform/machine.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/time_service.h"
#include "platform/windows/win32.h"

namespace platform {

namespace {

// FILETIME counts 100-nanosecond ticks from 1601; Merol counts seconds
// from 1970.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = INT64_C(11644473600);

int64_t SecondsOf(const FILETIME& time) {
  int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  int64_t seconds = ticks / kTicksPerSecond;
  return seconds - kSecondsFrom1601To1970;
}

// A time before 1970 is refused, as Linux refuses it; one past what a
// FILETIME holds, Windows refuses.
bool SystemTimeOf(int64_t seconds, SYSTEMTIME* when) {
  constexpr int64_t kLatest = INT64_MAX / kTicksPerSecond - kSecondsFrom1601To1970;
  if (seconds < 0 || seconds > kLatest) return false;
  uint64_t ticks = static_cast<uint64_t>(seconds + kSecondsFrom1601To1970) * kTicksPerSecond;
  FILETIME file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return FileTimeToSystemTime(&file, when) != 0;
}

// The start type; a demand start is also what a trigger start is.
W32TimeConfig::Start StartOf(SC_HANDLE service) {
  DWORD needed = 0;
  QueryServiceConfigW(service, nullptr, 0, &needed);
  if (needed == 0) return W32TimeConfig::Start::kUnknown;
  std::vector<unsigned char> buffer(needed);
  QUERY_SERVICE_CONFIGW* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (!QueryServiceConfigW(service, config, needed, &needed)) return W32TimeConfig::Start::kUnknown;
  switch (config->dwStartType) {
    case SERVICE_AUTO_START:
      return W32TimeConfig::Start::kAutomatic;
    case SERVICE_DEMAND_START:
      return W32TimeConfig::Start::kOnDemand;
    case SERVICE_DISABLED:
      return W32TimeConfig::Start::kDisabled;
    default:
      return W32TimeConfig::Start::kUnknown;
  }
}

// Whether a trigger starts it: the number of triggers opens
// SERVICE_TRIGGER_INFO, which MinGW's headers lack.
bool HasTriggers(SC_HANDLE service) {
  DWORD needed = 0;
  QueryServiceConfig2W(service, SERVICE_CONFIG_TRIGGER_INFO, nullptr, 0, &needed);
  if (needed < sizeof(DWORD)) return false;
  std::vector<unsigned char> buffer(needed);
  if (!QueryServiceConfig2W(service, SERVICE_CONFIG_TRIGGER_INFO, buffer.data(), needed, &needed))
    return false;
  DWORD triggers = 0;
  std::memcpy(&triggers, buffer.data(), sizeof triggers);
  return triggers > 0;
}

// An administrator holds the right to change the system time, but it is off
// until the program turns it on; anyone else does not hold it at all.
bool EnableSystemTimeRight() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES wanted{};
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool held = LookupPrivilegeValueW(nullptr, L"SeSystemtimePrivilege", &wanted.Privileges[0].Luid) &&
              AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr) &&
              GetLastError() != ERROR_NOT_ALL_ASSIGNED;
  CloseHandle(token);
  return held;
}

// The service's state and start as the service manager tells them. One
// that cannot be asked about (not installed, no access) counts as not
// installed; one whose start cannot be read is judged by whether it runs.
void ReadServiceConfig(W32TimeConfig& config) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return;
  SC_HANDLE service = OpenServiceW(manager, L"W32Time", SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG);
  if (!service) service = OpenServiceW(manager, L"W32Time", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  if (service && QueryServiceStatus(service, &status)) {
    config.installed = true;
    config.running = status.dwCurrentState != SERVICE_STOPPED;
    config.start = StartOf(service);
    config.triggered = HasTriggers(service);
  }
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

// "NoSync" is the one Type under which the service leaves the clock alone;
// a Type that cannot be read is taken as one that synchronizes.
bool TypeIsNoSync() {
  wchar_t type[64] = L"";
  DWORD size = sizeof type;
  LONG read = RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\W32Time\\Parameters",
                           L"Type", RRF_RT_REG_SZ, nullptr, type, &size);
  return read == ERROR_SUCCESS && lstrcmpiW(type, L"NoSync") == 0;
}

}  // namespace

void Startup() {}

int64_t Now() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return SecondsOf(now);
}

TimeService TimeServiceState() {
  W32TimeConfig config;
  ReadServiceConfig(config);
  config.noSync = TypeIsNoSync();
  return JudgeW32Time(config);
}

// The right is asked for first, so that its lack reads as EPERM, as on
// Linux, whether Windows says so then or at the set itself.
bool SetClock(int64_t seconds, int* error) {
  SYSTEMTIME when{};
  if (!SystemTimeOf(seconds, &when)) {
    *error = EINVAL;
    return false;
  }
  if (!EnableSystemTimeRight()) {
    *error = EPERM;
    return false;
  }
  if (SetSystemTime(&when)) return true;
  DWORD failure = GetLastError();
  *error = failure == ERROR_ACCESS_DENIED ? EPERM : ErrnoOf(failure);
  return false;
}

bool SyncFile(FileHandle file) { return SyncFileData(file); }

bool SyncDirectory(const char* directory) { return SyncDirectoryWith(directory, SyncFile); }

// The physical memory still available, as Linux's MemAvailable is.
uint64_t FreeBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return UINT64_MAX;
  return status.ullAvailPhys;
}

int LockWaitMilliseconds() { return 60 * 1000; }

// Windows writes the battery clock itself whenever the system time is set:
// there is nothing more to write, and so, as on a machine without a hardware
// clock device, nothing to report.
bool SetHardwareClock(int64_t, int*) { return true; }

// The system log of Windows is the event log: each message an event of
// source "merol" in the Application log, a step a warning, a failure an
// error and a notice (no links that agree) information, as the time
// services' steps stand there. No message file is
// registered (that would take an installer), so Event Viewer shows the text
// as the event's data.
void SystemLog(SystemLogLevel level, const std::string& text) {
  HANDLE source = RegisterEventSourceW(nullptr, L"merol");
  if (!source) return;
  std::wstring wide = Wide(text);
  const wchar_t* strings[] = {wide.c_str()};
  WORD type = level == SystemLogLevel::kNotice    ? EVENTLOG_INFORMATION_TYPE
              : level == SystemLogLevel::kWarning ? EVENTLOG_WARNING_TYPE
                                                  : EVENTLOG_ERROR_TYPE;
  ReportEventW(source, type, 0, 1, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

}  // namespace platform
