#include "clock/clock_update.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "base/format.h"
#include "base/numbers.h"
#include "base/system_clock.h"
#include "clock/last_update.h"
#include "platform/ending_signals.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "report/activity_log.h"

namespace {

constexpr int kClockSet = 8;
constexpr int kClockRefused = 9;

struct SetOutcome {
  int errorlevel = 0;
  std::string refusal;  // why the system refused the time
  bool refusedForLackOfRight = false;
  bool refusedForTimeService = false;
  std::string hardwareFailure;  // why the hardware clock could not be set
};

// A clock that a time service keeps is not stepped: the service would
// fight the change, and its own reading is the better one.
bool RefuseForTimeService(SetOutcome& outcome) {
  if (!PlatformClockSynchronized()) return false;
  outcome.errorlevel = kClockRefused;
  outcome.refusal = "the clock is kept by a time service";
  outcome.refusedForTimeService = true;
  return true;
}

// The record is in place and durable before the clock moves: a run killed
// at any instant then loses at most one correction and never applies one
// twice. Without it the clock is not set.
RunEnd RecordBeforeSet(int32_t them, const LastUpdate& previous, const Output& out) {
  std::string reason;
  if (WriteLastUpdate(them, previous, &reason)) return std::nullopt;
  TellFailure(Format("merol: can't write %s: %s\n", kLastUpdateFile, reason.c_str()));
  return FailOnFile(out, FileStep::kWrite, kLastUpdateFile);
}

// The system refused the time: the record goes back to what it was, so
// that the session counts as not applied.
void RefuseSet(int error, const LastUpdate& previous, SetOutcome& outcome) {
  outcome.errorlevel = kClockRefused;
  outcome.refusal = ErrorText(error);
  outcome.refusedForLackOfRight = error == EPERM;
  std::string reason;
  if (!RestoreLastUpdate(previous, &reason))
    TellFailure(Format("merol: can't put back %s: %s\n", kLastUpdateFile, reason.c_str()));
}

RunEnd SetClock(int32_t them, const Adjustment& adjustment, const LastUpdate& previous, const Output& out,
                SetOutcome& outcome) {
  if (!adjustment.update || RefuseForTimeService(outcome)) return std::nullopt;
  if (RunEnd end = RecordBeforeSet(them, previous, out)) return end;
  int error = 0;
  if (PlatformSetClock(SystemTimeOf(adjustment.newTime), &error))
    outcome.errorlevel = kClockSet;
  else
    RefuseSet(error, previous, outcome);
  return std::nullopt;
}

void SetHardware(const Adjustment& adjustment, const Output& out, SetOutcome& outcome) {
  if (outcome.errorlevel != kClockSet) return;
  int error = 0;
  if (PlatformSetHardwareClock(SystemTimeOf(adjustment.newTime), &error)) return;
  outcome.hardwareFailure = ErrorText(error);
  Say(out, Format("Can't set the hardware clock: %s\n", outcome.hardwareFailure.c_str()));
  TellFailure(Format("merol: can't set the hardware clock: %s\n", outcome.hardwareFailure.c_str()));
}

// The change as the run reports it, them minus ours with its sign; the
// second added for the run's own time is not in it.
std::string SignedChange(const ExchangeReading& reading) {
  int64_t difference = reading.difference == INT32_MIN ? INT64_C(2147483648) : reading.difference;
  return Format("%+" PRId64, reading.direction == Direction::kMore ? difference : -difference);
}

// Ours as the exchange gave it: when the session was, by this machine's
// clock and zone.
std::string SessionTime(const ExchangeReading& reading) {
  std::tm local = LocalTime(reading.ours);
  return Format("%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
}

// One message for a step or a refused one, as the time services log theirs;
// a run that leaves the clock alone logs nothing.
void LogToSystem(const ExchangeReading& reading, const std::string& remote, const SetOutcome& outcome) {
  std::string step = Format("by %s s from %s, session of %s local", SignedChange(reading).c_str(),
                            remote.c_str(), SessionTime(reading).c_str());
  if (outcome.errorlevel == kClockSet) PlatformSystemLog(SystemLogLevel::kWarning, "clock stepped " + step);
  if (outcome.errorlevel == kClockRefused)
    PlatformSystemLog(SystemLogLevel::kError, "clock not stepped " + step + ": " + outcome.refusal);
}

// The blanks put the time read back in the column of the time the
// adjustment record shows, one under the other.
std::string CheckingClockPrefix(const ExchangeReading& reading) {
  int32_t difference = reading.difference;
  size_t digits = std::to_string(difference).size();
  bool more = reading.direction == Direction::kMore;
  std::string prefix = more ? "# Checking Clock " : "~ Checking Clock - ";
  if (difference == 1) return prefix + " ";
  return prefix + (more ? "- " : "  ") + std::string(digits - 1, ' ');
}

void RecordCheck(const ExchangeReading& reading, const Adjustment& adjustment, const Output& out,
                 const SetOutcome& outcome, int32_t verification) {
  if (outcome.errorlevel == kClockRefused) {
    CloseRecord(
        out, Format("! Clock set failed - %s\n# ElvlXit status (9)\n^ End Merol ", outcome.refusal.c_str()));
    return;
  }
  if (!adjustment.update) return;
  if (!outcome.hardwareFailure.empty())
    Record(out, Format("! Hardware clock set failed - %s\n", outcome.hardwareFailure.c_str()));
  Record(out, CheckingClockPrefix(reading) + Format("%d\n", verification));
  CloseRecord(out, Format("# ElvlXit status (%d)\n^ End Merol ", outcome.errorlevel));
}

// On stderr also under /q: the reason in words a sysop can act on.
void TellRefusal(const SetOutcome& outcome) {
  if (outcome.refusedForLackOfRight)
    Tell(Format("merol: setting the clock needs %s\n", PlatformSetClockRight()));
  else if (outcome.refusedForTimeService)
    Tell(
        Format("merol: %s keeps the clock synchronized: stop the service to set the clock with merol, "
               "or leave the clock to it\n",
               PlatformTimeServices()));
  else
    Tell(Format("merol: can't set the clock: %s\n", outcome.refusal.c_str()));
}

void ReportNotUpdated(const Adjustment& adjustment, const Output& out, const SetOutcome& outcome) {
  if (outcome.errorlevel == kClockRefused) {
    Say(out, Format("\nCMOS clock NOT updated .. can't set the clock: %s (9)\n", outcome.refusal.c_str()));
    TellRefusal(outcome);
  } else if (!adjustment.update)
    Say(out, "\nCMOS clock NOT updated .. NoWrite switch ON\n");
}

}  // namespace

int UpdateClock(const ExchangeReading& reading, const Adjustment& adjustment, const LastUpdate& previous,
                const std::string& remote, const Output& out) {
  // From here to the end of the run a signal waits (main releases it), so
  // that the clock, lastclok.fil and the activity log end as after a whole
  // run, never set without the record.
  HoldEndingSignals();
  SetOutcome outcome;
  if (RunEnd end = SetClock(reading.them, adjustment, previous, out, outcome)) return *end;
  LogToSystem(reading, remote, outcome);
  Say(out, Format("\nNewtime = %d\n", Sub32(adjustment.newTime, 1)));
  SetHardware(adjustment, out, outcome);
  int32_t verification = CurrentTime();
  RecordCheck(reading, adjustment, out, outcome, verification);
  Say(out, Format("Verifying %d\n", verification));
  ReportNotUpdated(adjustment, out, outcome);
  if (!adjustment.update) CloseRecord(out, Format("- NoWrite ON - no update (%d)\n^ End Merol ", 0));
  return outcome.errorlevel;
}
