// The services Merol takes from the operating system. Two builds share this
// header: the product links clock_real.cpp, the test build clock_sim.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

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

// What the refusals tell a sysop, in the system's own terms: the right that
// setting the clock needs, with how to get it, the time services that may
// keep the clock, and the manual (merol(1), or on Windows merol.txt).
const char* SetClockRight();
const char* TimeServiceNames();
const char* Manual();

// The systems the banner says the program is built for.
const char* SystemsName();

// Sets the system clock to a whole second. On failure returns false with the
// system's errno value in *error (EPERM without the right to set the time).
bool SetClock(int64_t seconds, int* error);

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

// Local broken-down time of a system time, by TZ through the C library.
std::tm LocalTime(int64_t seconds);

// Where local time's offset comes from, in a sysop's words: "TZ" where it
// is set, else the system's own setting ("/etc/localtime", "Windows' zone
// setting").
const char* ZoneSource();

// A TZ that names no zone to be had here (no zone file by that name, no
// rules such as "CET-1CEST,M3.5.0,M10.5.0/3") gives UTC: its text and the
// zone file looked for. Both empty where TZ names a zone, or is not set.
struct UnknownZone {
  std::string setting;
  std::string fileLookedFor;
};
UnknownZone UnknownZoneOfTz();

// The system times whose local time, by TZ, shows these date and time fields
// (tm_isdst is ignored): one as a rule, two in the hour repeated when
// daylight saving ends, none in the hour skipped when it begins.
std::vector<int64_t> TimesOfLocal(const std::tm& local);

// Writes one whole second to the hardware clock, if the machine has one.
// Returns false with errno in *error when a present device refuses the write;
// a machine without a hardware clock returns true and writes nothing.
bool SetHardwareClock(int64_t seconds, int* error);

// One message to the system log, ident "merol" with the process id, facility
// daemon, as the time services log their steps. The real build uses
// syslog(3), which gives up at once where no log daemon listens; the
// simulated one sends "<priority>merol[pid]: text" as one datagram to the
// socket MEROL_SIM_SYSLOG names, and nothing where it is unset.
enum class SystemLogLevel { kNotice, kWarning, kError };
void SystemLog(SystemLogLevel level, const std::string& text);

// Text for standard output or standard error (the stream given): a console
// is given it so that it shows every character; a pipe or a file gets the
// bytes as they are.
void ConsoleWrite(std::FILE* stream, std::string_view text);

// The console: a key is waited for only when standard input and standard
// output are both terminals, and the screen is cleared only when standard
// output is one.
void ConsoleWaitForKey();
void ConsoleClearScreen();

}  // namespace platform
