#include "clock/clock_update.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/numbers.h"
#include "base/system_clock.h"
#include "clock/last_update.h"
#include "clock/step_record.h"
#include "platform/ending_signals.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "report/activity_log.h"

namespace {

constexpr int kClockSet = 8;
constexpr int kClockRefused = 9;

struct SetOutcome {
  int errorlevel = 0;
  std::string refusal;  // why the system refused the time
  bool refusedForLackOfRight = false;
  platform::TimeService timeService = platform::TimeService::kNone;  // the one the set was refused for
  std::string hardwareFailure;  // why the hardware clock could not be set
};

// A clock that a time service keeps is not stepped: the service would
// fight the change, and its own reading is the better one. One stopped but
// set to start by itself counts too: it would set the clock again when it
// starts.
bool RefuseForTimeService(SetOutcome& outcome) {
  outcome.timeService = platform::TimeServiceState();
  if (outcome.timeService == platform::TimeService::kNone) return false;
  outcome.errorlevel = kClockRefused;
  outcome.refusal = "the clock is kept by a time service";
  return true;
}

// The change as the run reports it, them minus ours with its sign; the
// second added for the run's own time is not in it.
int64_t Change(const ExchangeReading& reading) {
  int64_t difference = reading.difference == INT32_MIN ? INT64_C(2147483648) : reading.difference;
  return reading.direction == Direction::kMore ? difference : -difference;
}

std::string SignedChange(const ExchangeReading& reading) { return Format("%+" PRId64, Change(reading)); }

// The step as the history keeps it: our clock just before and after.
ClockStep StepOf(const Application& apply, const Adjustment& adjustment, const LastUpdate& previous) {
  ClockStep step;
  step.before = adjustment.currentTime;
  step.after = adjustment.newTime;
  step.change = Change(apply.reading);
  step.record = apply.record;
  if (previous.exists) step.recordBefore = previous.value;
  step.log = apply.logName;
  step.reach = apply.reach;
  step.links = apply.links;
  return step;
}

void PutBack(const LastUpdate& previous, const StepHistory& steps) {
  std::string reason;
  if (!RestoreLastUpdate(previous, &reason))
    StderrAndSystemLog(Format("merol: can't put back %s: %s\n", kLastUpdateFile, reason.c_str()));
  if (!RestoreStepRecord(steps, &reason))
    StderrAndSystemLog(Format("merol: can't put back %s: %s\n", kStepHistoryFile, reason.c_str()));
}

RunEnd FailWrite(const char* file, const std::string& reason, Output& out) {
  StderrAndSystemLog(Format("merol: can't write %s: %s\n", file, reason.c_str()));
  return FailOnFile(out, FileStep::kWrite, file);
}

// The step history and the record are in place and durable before the
// clock moves, the history first: a run killed at any instant then loses at
// most one correction and never applies one twice, and a history whose
// newest step lastclok.fil never got is mended by the next run. Without
// them the clock is not set.
RunEnd RecordBeforeSet(const Application& apply, const Adjustment& adjustment, const LastUpdate& previous,
                       const StepHistory& steps, Output& out) {
  StepHistory next = steps;
  AddStep(next, StepOf(apply, adjustment, previous));
  std::string reason, ignored;  // the first reason is the one told
  bool renamed = false;
  if (!WriteStepRecord(next, &reason, &renamed)) {
    if (renamed) RestoreStepRecord(steps, &ignored);
    return FailWrite(kStepHistoryFile, reason, out);
  }
  if (WriteLastUpdate(apply.record, previous, &reason)) return std::nullopt;
  RestoreStepRecord(steps, &ignored);
  return FailWrite(kLastUpdateFile, reason, out);
}

// The system refused the time: the records go back to what they were, so
// that the session counts as not applied.
void RefuseSet(int error, const LastUpdate& previous, const StepHistory& steps, SetOutcome& outcome) {
  outcome.errorlevel = kClockRefused;
  outcome.refusal = platform::ErrorText(error);
  outcome.refusedForLackOfRight = error == EPERM;
  PutBack(previous, steps);
}

RunEnd SetClock(const Application& apply, const Adjustment& adjustment, const LastUpdate& previous,
                const StepHistory& steps, Output& out, SetOutcome& outcome) {
  if (!adjustment.update || RefuseForTimeService(outcome)) return std::nullopt;
  if (RunEnd end = RecordBeforeSet(apply, adjustment, previous, steps, out)) return end;
  int error = 0;
  if (platform::SetClock(SystemTimeOf(adjustment.newTime), &error))
    outcome.errorlevel = kClockSet;
  else
    RefuseSet(error, previous, steps, outcome);
  return std::nullopt;
}

void SetHardware(const Adjustment& adjustment, Output& out, SetOutcome& outcome) {
  if (outcome.errorlevel != kClockSet) return;
  int error = 0;
  if (platform::SetHardwareClock(SystemTimeOf(adjustment.newTime), &error)) return;
  outcome.hardwareFailure = platform::ErrorText(error);
  StdoutUnlessQuiet(out, Format("Can't set the hardware clock: %s\n", outcome.hardwareFailure.c_str()));
  StderrAndSystemLog(Format("merol: can't set the hardware clock: %s\n", outcome.hardwareFailure.c_str()));
}

// One message for a step or a refused one, as the time services log theirs.
void LogToSystem(const Application& apply, const SetOutcome& outcome) {
  std::string step = Format("by %s s from %s%s", SignedChange(apply.reading).c_str(), apply.source.c_str(),
                            apply.session.c_str());
  if (outcome.errorlevel == kClockSet)
    platform::SystemLog(platform::SystemLogLevel::kWarning, "clock stepped " + step);
  if (outcome.errorlevel == kClockRefused)
    platform::SystemLog(platform::SystemLogLevel::kError,
                        "clock not stepped " + step + ": " + outcome.refusal);
}

// Which limits and day safety switches held the change back: "exceeds
// /m600", "reaches into yesterday (/y)".
std::string HeldBackBy(const ExchangeReading& reading, const Adjustment& a) {
  std::vector<std::string> reasons;
  if (a.dayRollback) reasons.push_back("reaches into yesterday (/y)");
  if (a.dayOverrun) reasons.push_back("reaches into tomorrow (/t)");
  struct Limit {
    const std::optional<int32_t>& excess;
    const char* name;
  } limits[] = {{a.maxMinusExcess, "/["}, {a.maxPlusExcess, "/]"}, {a.maxChangeExcess, "/m"}};
  for (const Limit& limit : limits)
    if (limit.excess)
      reasons.push_back(
          Format("exceeds %s%d", limit.name, static_cast<int>(Sub32(reading.difference, *limit.excess))));
  std::string text;
  for (const std::string& reason : reasons) text += (text.empty() ? "" : " and ") + reason;
  return text;
}

// A change held back is no success a script can see (it ends 0, as the
// DOS program did): it is told also under /q, and to the system log.
void TellHeldBack(const Application& apply, const Adjustment& adjustment) {
  std::string by = HeldBackBy(apply.reading, adjustment);
  if (by.empty()) return;
  std::string text = Format("clock not stepped by %s s from %s: %s", SignedChange(apply.reading).c_str(),
                            apply.source.c_str(), by.c_str());
  StderrEvenIfQuiet("merol: " + text + "\n");
  platform::SystemLog(platform::SystemLogLevel::kWarning, text);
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

void RecordCheck(const ExchangeReading& reading, const Adjustment& adjustment, Output& out,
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
    StderrEvenIfQuiet(Format("merol: setting the clock needs %s\n", platform::SetClockRight()));
  else if (outcome.timeService == platform::TimeService::kKeeping)
    StderrEvenIfQuiet(
        Format("merol: %s keeps the clock synchronized: stop the service to set the clock with merol, "
               "or leave the clock to it (see TIME SERVICES in %s)\n",
               platform::TimeServiceNames(), platform::Manual()));
  else if (outcome.timeService == platform::TimeService::kWillKeep)
    StderrEvenIfQuiet(
        Format("merol: %s is stopped but set to synchronize the clock and to start by itself: merol would "
               "set the clock and the service set it again when it starts; disable the service or set it "
               "not to synchronize to set the clock with merol (see TIME SERVICES in %s)\n",
               platform::TimeServiceNames(), platform::Manual()));
  else
    StderrEvenIfQuiet(Format("merol: can't set the clock: %s\n", outcome.refusal.c_str()));
}

// The set that a time service stops is not tried: not a "can't".
void ReportNotUpdated(const Adjustment& adjustment, Output& out, const SetOutcome& outcome) {
  if (outcome.errorlevel == kClockRefused) {
    if (outcome.timeService != platform::TimeService::kNone)
      StdoutUnlessQuiet(out, Format("\nCMOS clock NOT updated .. %s (9)\n", outcome.refusal.c_str()));
    else
      StdoutUnlessQuiet(
          out, Format("\nCMOS clock NOT updated .. can't set the clock: %s (9)\n", outcome.refusal.c_str()));
    TellRefusal(outcome);
  } else if (!adjustment.update)
    StdoutUnlessQuiet(out, "\nCMOS clock NOT updated .. NoWrite switch ON\n");
}

}  // namespace

int UpdateClock(const Application& apply, const Adjustment& adjustment, const LastUpdate& previous,
                const StepHistory& steps, Output& out) {
  const ExchangeReading& reading = apply.reading;
  // From here to the end of the run a signal waits (main releases it), so
  // that the clock, lastclok.fil, the step history and the activity log end
  // as after a whole run, never set without the records.
  platform::HoldEndingSignals();
  SetOutcome outcome;
  if (RunEnd end = SetClock(apply, adjustment, previous, steps, out, outcome)) return *end;
  LogToSystem(apply, outcome);
  TellHeldBack(apply, adjustment);
  StdoutUnlessQuiet(out, Format("\nNewtime = %d\n", Sub32(adjustment.newTime, 1)));
  SetHardware(adjustment, out, outcome);
  int32_t verification = CurrentTime();
  RecordCheck(reading, adjustment, out, outcome, verification);
  StdoutUnlessQuiet(out, Format("Verifying %d\n", verification));
  ReportNotUpdated(adjustment, out, outcome);
  if (!adjustment.update) CloseRecord(out, Format("- NoWrite ON - no update (%d)\n^ End Merol ", 0));
  return outcome.errorlevel;
}
