// The test build's machine: a clock in a file that holds the time and stands
// still, so no test can move the machine's clock, and every other service
// of platform/machine.h steered by a MEROL_SIM_* setting. Nothing here
// reaches the real services.
#include "platform/machine.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/hardware_clock.h"
#include "platform/system.h"

namespace platform {

namespace {

const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

[[noreturn]] void Refuse(const char* why) {
  std::fprintf(stderr, "merol-sim: %s\n", why);
  std::exit(2);
}

bool ReadClockFile(const char* path, int64_t* seconds) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return false;
  long long value = 0;
  bool ok = std::fscanf(file, "%lld", &value) == 1;
  std::fclose(file);
  *seconds = value;
  return ok;
}

// Replaced whole, by a new file renamed over it: runs at once read the old
// time or the new one, never an emptied file.
bool WriteTextFile(const char* path, const std::string& text) {
  std::string temporary;
  FileHandle file = CreateFileBeside(path, &temporary);
  if (!file.IsOpen()) return false;
  bool ok = WriteWhatFits(file, text.data(), text.size()) == text.size();
  int error = errno;
  ok = CloseFile(file) && ok;
  if (ok && RenameOver(temporary, path)) return true;
  if (ok) error = errno;
  RemoveFile(temporary);
  errno = error;
  return false;
}

// MEROL_SIM_SET_DELAY_MS: the set takes this long, a window for a signal.
void DelayTheSet() {
  const char* delay = Setting("MEROL_SIM_SET_DELAY_MS");
  if (!delay) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(delay)));
}

}  // namespace

void Startup() {
  const char* path = Setting("MEROL_SIM_CLOCK");
  if (!path) Refuse("MEROL_SIM_CLOCK must name the simulated clock file");
  int64_t seconds;
  if (!ReadClockFile(path, &seconds)) Refuse("cannot read a time from the MEROL_SIM_CLOCK file");
}

int64_t Now() {
  int64_t seconds = 0;
  if (!ReadClockFile(Setting("MEROL_SIM_CLOCK"), &seconds))
    Refuse("cannot read a time from the MEROL_SIM_CLOCK file");
  return seconds;
}

// MEROL_SIM_SYNCED=1: a time service keeps the clock; =stopped: one is
// stopped but would keep it when it starts.
TimeService TimeServiceState() {
  const char* synced = Setting("MEROL_SIM_SYNCED");
  if (synced && std::strcmp(synced, "1") == 0) return TimeService::kKeeping;
  if (synced && std::strcmp(synced, "stopped") == 0) return TimeService::kWillKeep;
  return TimeService::kNone;
}

// Refuses as the kernel does: EPERM without the right, EINVAL for a time
// before 1970.
bool SetClock(int64_t seconds, int* error) {
  const char* refuse = Setting("MEROL_SIM_REFUSE_SET");
  if (refuse && std::strcmp(refuse, "1") == 0) {
    *error = EPERM;
    return false;
  }
  if (seconds < 0) {
    *error = EINVAL;
    return false;
  }
  DelayTheSet();
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 "\n", seconds);
  if (WriteTextFile(Setting("MEROL_SIM_CLOCK"), text)) return true;
  *error = errno;
  return false;
}

namespace {

// The directory syncs made so far: each ends the writing of one record.
int directorySyncs = 0;

// Whether the sync that the setting names fails now, with errno set.
// MEROL_SIM_SYNCS_BEFORE_FAILURE=n lets the syncs of the first n records a
// run writes (a file's and its directory's) succeed: a failure at a later
// record.
bool SyncFails(const char* setting) {
  const char* failure = Setting(setting);
  if (!failure) return false;
  const char* before = Setting("MEROL_SIM_SYNCS_BEFORE_FAILURE");
  if (before && directorySyncs < std::atoi(before)) return false;
  errno = std::atoi(failure);
  return true;
}

}  // namespace

// MEROL_SIM_FSYNC_ERRNO=n: every sync fails with errno n, as on a full disk
// (28, ENOSPC) or a failing one (5, EIO).
bool SyncFile(FileHandle file) {
  if (SyncFails("MEROL_SIM_FSYNC_ERRNO")) return false;
  return SyncFileData(file);
}

// MEROL_SIM_DIRSYNC_ERRNO=n: only the sync of a directory fails, after the
// rename it was to make durable.
bool SyncDirectory(const char* directory) {
  bool synced = !SyncFails("MEROL_SIM_DIRSYNC_ERRNO") && SyncDirectoryWith(directory, SyncFile);
  ++directorySyncs;
  return synced;
}

uint64_t FreeBytes() {
  const char* figure = Setting("MEROL_SIM_FREE_BYTES");
  if (!figure) return uint64_t{1} << 40;
  return std::strtoull(figure, nullptr, 10);
}

// MEROL_SIM_LOCK_WAIT_MS shortens the wait for a test of its end.
int LockWaitMilliseconds() {
  const char* milliseconds = Setting("MEROL_SIM_LOCK_WAIT_MS");
  return milliseconds ? std::atoi(milliseconds) : 60 * 1000;
}

bool SetHardwareClock(int64_t seconds, int* error) {
  const char* device = Setting("MEROL_SIM_RTC");
  if (!device) return true;
  const char* refuse = Setting("MEROL_SIM_RTC_REFUSE");
  if (refuse && std::strcmp(refuse, "1") == 0) {
    *error = EBUSY;
    return false;
  }
  const char* adjtime = Setting("MEROL_SIM_ADJTIME");
  bool local = adjtime && AdjtimeSaysLocal(adjtime);
  std::tm t = HardwareClockTime(seconds, local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %s\n", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, local ? "LOCAL" : "UTC");
  if (WriteTextFile(device, text)) return true;
  *error = errno;
  return false;
}

// The priority as syslog(3) sends it: facility daemon (3) times 8, plus the
// level (5 notice, 4 warning, 3 error).
void SystemLog(SystemLogLevel level, const std::string& text) {
  const char* path = Setting("MEROL_SIM_SYSLOG");
  if (!path) return;
  int priority = 3 * 8 + (level == SystemLogLevel::kNotice ? 5 : level == SystemLogLevel::kWarning ? 4 : 3);
  char head[48];
  std::snprintf(head, sizeof head, "<%d>merol[%" PRId64 "]: ", priority, ProcessId());
  (void)SendLocalDatagram(path, head + text);
}

}  // namespace platform

// MEROL_SIM_HEAP_BYTES=n: the program's own allocations fail, as a memory
// limit fails them, once what they hold would pass n bytes. Read at the
// first allocation and kept for the program's life: each block then carries
// its size before it, so that its release gives the bytes back.
namespace {

struct SimulatedHeap {
  SimulatedHeap() {
    const char* bytes = platform::Setting("MEROL_SIM_HEAP_BYTES");
    limited = bytes != nullptr;
    limit = limited ? std::strtoull(bytes, nullptr, 10) : 0;
  }
  bool limited;
  uint64_t limit;
  std::atomic<uint64_t> held{0};
};

SimulatedHeap& Heap() {
  static SimulatedHeap heap;
  return heap;
}

constexpr size_t kSizeBefore = alignof(std::max_align_t);

}  // namespace

// Every form but the aligned ones, which keep their own pair: under a
// sanitizer the forms left out would be its own, and their blocks would
// come back here.
void* operator new(size_t size) {
  SimulatedHeap& heap = Heap();
  if (!heap.limited) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
  }
  if (heap.held.fetch_add(size) + size > heap.limit) {
    heap.held.fetch_sub(size);
    throw std::bad_alloc();
  }
  char* block = static_cast<char*>(std::malloc(size + kSizeBefore));
  if (!block) {
    heap.held.fetch_sub(size);
    throw std::bad_alloc();
  }
  std::memcpy(block, &size, sizeof size);
  return block + kSizeBefore;
}

void operator delete(void* block) noexcept {
  if (!block) return;
  SimulatedHeap& heap = Heap();
  if (!heap.limited) return std::free(block);
  char* start = static_cast<char*>(block) - kSizeBefore;
  size_t size = 0;
  std::memcpy(&size, start, sizeof size);
  heap.held.fetch_sub(size);
  std::free(start);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }
