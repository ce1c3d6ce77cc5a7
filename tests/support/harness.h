// Runs merol-sim in a scratch directory of its own and reports everything a
// caller can see: the console, the exit status, the files, the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Built by doubling: the big fixtures are made at every start of the test
// program, once for each case ctest runs.
inline std::string Repeat(const std::string& text, size_t count) {
  std::string all;
  all.reserve(text.size() * count);
  all = text.empty() || count == 0 ? "" : text;
  while (all.size() * 2 <= text.size() * count) all += all;
  all.append(all, 0, text.size() * count - all.size());
  return all;
}

// Whether merol-sim is the Windows build, run through wine.
#ifdef MEROL_SIM_TARGET_WINDOWS
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// What every run shows first, and the stamp of the default clock in UTC.
inline const std::string kSystems = kWindows ? "Windows" : "POSIX systems";
inline const std::string kBanner =
    "\n"
    "Merol - System to system clock set utility\n"
    "Version 0.C for " +
    kSystems + " - sets the clock from a FidoNet mailer log\n" + Repeat("\u2500", 62) + "\n";
inline const std::string kHarnessStamp = "Dec 23 03:32:33 2026\n";
inline const std::string kLogHeader = "\nMerol 0.C - " + kHarnessStamp;
inline const std::string kLogEnd = "^ End Merol " + kHarnessStamp;

// The hints of a refused set, in the words of the system merol-sim is built
// for: the right it lacks, the time service that keeps the clock, and the
// manual that tells more.
#ifdef MEROL_SIM_TARGET_WINDOWS
inline const std::string kSetClockRight =
    "the right to change the system time (run as administrator, or see PRIVILEGES in merol.txt)";
inline const std::string kTimeServices = "the Windows Time service (W32Time)";
inline const std::string kManual = "merol.txt";
#else
inline const std::string kSetClockRight =
    "the CAP_SYS_TIME capability (run as root, or see PRIVILEGES in merol(1))";
inline const std::string kTimeServices = "a time service (chronyd, ntpd or systemd-timesyncd)";
inline const std::string kManual = "merol(1)";
#endif
inline const std::string kNoRightHint = "merol: setting the clock needs " + kSetClockRight + "\n";
inline const std::string kTimeServiceHint =
    "merol: " + kTimeServices +
    " keeps the clock synchronized: stop the service to set the clock with merol, or leave the clock to it"
    " (see TIME SERVICES in " +
    kManual + ")\n";
inline const std::string kStoppedTimeServiceHint =
    "merol: " + kTimeServices +
    " is stopped but set to synchronize the clock and to start by itself: merol would set the clock and the"
    " service set it again when it starts; disable the service or set it not to synchronize to set the clock"
    " with merol (see TIME SERVICES in " +
    kManual + ")\n";

// Every fixture file's time of change, unless the case's prepare sets it:
// 2026-07-01 12:00:00 UTC.
constexpr int64_t kFixtureModified = 1782907200;

struct Invocation {
  std::vector<std::string> args;             // after the program name
  std::map<std::string, std::string> files;  // created in the working directory
  int64_t clock = 1797996753;                // 2026-12-23 03:32:33 UTC, in ../clock
  std::string tz = "UTC0";
  std::map<std::string, std::string>
      env;  // further variables (MEROL_SIM_...), or PATH in place of the default
  // Runs in the working directory before merol-sim, for links, directories...
  std::function<void()> prepare;
  int timeoutSeconds = 30;
  // RunMerol checks every run: the fixture inputs unchanged; the clock moved
  // only by a run that ends with 8, by the change it reported plus 1 second;
  // lastclok.fil changed only then, and then holding them in decimal with no
  // line end; activity logs only grown; no working copy or temporary record
  // left. A case where the run is meant to leave its copy behind says so.
  bool leavesWorkingCopy = false;
  std::vector<std::string> mayChange;  // further fixture files the run may change
  // A run that sets the clock leaves the lock file lastclok.lck it made
  // (checked empty, regular and private), any other run none; the outcome
  // lists it only when the case asks, or when the fixture had one.
  bool listsLockFile = false;
  // A run that sets the clock adds its step to clocksteps.txt (checked: our
  // clock before and after); the outcome lists it only when the case asks,
  // or when the fixture had one.
  bool listsStepHistory = false;
  // Runs merol-sim as this user and group (root only), in a working
  // directory still root's: what a service of the mailer's user meets. The
  // run takes a copy of merol-sim in its scratch tree, which that user can
  // reach where the build may not be (WhyNotAsAnotherUser).
  std::optional<unsigned> user;
};

struct Outcome {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out, err;
  std::optional<int64_t> clock;              // the simulated clock afterwards
  std::map<std::string, std::string> files;  // regular files left, by name
  std::vector<std::string> entries;          // every name left, sorted
  std::map<std::string, unsigned> modes;     // permission bits of the regular files left
  std::map<std::string, unsigned> groups;    // and their groups
  std::string hardwareClock;                 // what MEROL_SIM_RTC received
  // What the simulated system log received (MEROL_SIM_SYSLOG, a datagram
  // socket the harness listens on), one message each, the run's process id
  // shown as "PID": "<28>merol[PID]: clock stepped by ...". RunMerol checks
  // that only runs ending with 2, 8 or 9 log anything.
  std::vector<std::string> systemLog;

  bool Has(const std::string& name) const { return files.count(name) != 0; }
  std::string File(const std::string& name) const;
  // The activity log as written, with "\r\n" turned back into "\n".
  std::string Log(const std::string& name = "MEROL.LOG") const;
};

Outcome RunMerol(const Invocation& invocation);

// Why a case cannot run merol-sim as that user here (not root, or a scratch
// directory the user cannot enter); empty when it can.
std::string WhyNotAsAnotherUser(unsigned user);

// Helpers for fixtures.
std::string Hex(uint32_t value);  // lower-case, 8 digits
std::string WithCrLf(const std::string& text);
