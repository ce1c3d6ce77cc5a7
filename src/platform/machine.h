// The machine: exactly the services the test build replaces. The product
// links its system's own (posix/machine.cpp, windows/machine.cpp), the only
// code that sets the clock; the test build, the tests and the fuzz
// harnesses link simulated/machine.cpp, which holds the clock in a file and
// is steered by MEROL_SIM_* settings (it also bounds the program's heap).
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace platform {

// Called first thing in main: the simulated build refuses to run without its
// clock file; the real build has nothing to check.
void Startup();

// System time in seconds since 1970, 64-bit.
int64_t Now();

// Whether a time service keeps the clock, so that a step would be fought or
// undone. kKeeping while one keeps it: on Linux the kernel says the clock is
// synchronized, as it does while chronyd, ntpd or systemd-timesyncd keeps
// it; on Windows W32Time runs, set to synchronize. kWillKeep where the
// service is stopped but set to synchronize and to start by itself
// (W32Time started with Windows or on a trigger): it would set the clock
// again when it starts. Reading this needs no privilege.
enum class TimeService { kNone, kKeeping, kWillKeep };
TimeService TimeServiceState();

// Sets the system clock to a whole second. On failure returns false with the
// system's errno value in *error (EPERM without the right to set the time).
bool SetClock(int64_t seconds, int* error);

// Writes one whole second to the hardware clock, if the machine has one.
// Returns false with errno in *error when a present device refuses the write;
// a machine without a hardware clock returns true and writes nothing.
bool SetHardwareClock(int64_t seconds, int* error);

// fsync(2) of a file, and of the directory that names it, so that a rename
// survives a crash. False with errno when the system cannot make it durable;
// a file system that cannot sync a directory at all counts as done.
bool SyncFile(FileHandle file);
bool SyncDirectory(const char* directory);

// Bytes of memory still available for the program's use.
uint64_t FreeBytes();

// How long a run waits for another in the same directory to let go of
// lastclok.lck, in milliseconds: 60 seconds on the machine's clock.
int LockWaitMilliseconds();

// One message to the system log, ident "merol" with the process id, facility
// daemon, as the time services log their steps. The real build uses
// syslog(3), which gives up at once where no log daemon listens; the
// simulated one sends "<priority>merol[pid]: text" as one datagram to the
// socket MEROL_SIM_SYSLOG names, and nothing where it is unset.
enum class SystemLogLevel { kNotice, kWarning, kError };
void SystemLog(SystemLogLevel level, const std::string& text);

}  // namespace platform
