#include "clock/clock_update.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "clock/adjustment.h"
#include "clock/system_clock.h"
#include "report/activity_log.h"
#include "report/stamp.h"
#include "run/end_of_run.h"
#include "run/numbers.h"
#include "run/output.h"
#include "run/run.h"
#include "search/last_update.h"

namespace {

constexpr int kClockSet = 8;
constexpr int kClockRefused = 9;

struct Outcome {
  int errorlevel = 0;
  std::string refusal;         // why the system refused the time
  bool refusedForLackOfRight = false;
  std::string recordFailure;   // why lastclok.fil could not be replaced
  std::string hardwareFailure; // why the hardware clock could not be set
};

// The record is written right after the set, so that the next run never
// applies the same session twice unnoticed.
void RecordUpdate(Run& run, Outcome& outcome) {
  if (WriteLastUpdate(run.reading.them, &outcome.recordFailure)) return;
  Say(run, Format("Can't record the update in lastclok.fil: %s\n", outcome.recordFailure.c_str()));
}

void SetClock(Run& run, const Adjustment& adjustment, Outcome& outcome) {
  if (run.switches.noWrite) return;
  int error = 0;
  if (!SetSystemClock(adjustment.newTime, &error)) {
    outcome.errorlevel = kClockRefused;
    outcome.refusal = std::strerror(error);
    outcome.refusedForLackOfRight = error == EPERM;
    return;
  }
  outcome.errorlevel = kClockSet;
  RecordUpdate(run, outcome);
}

void SetHardware(Run& run, const Adjustment& adjustment, Outcome& outcome) {
  if (outcome.errorlevel != kClockSet) return;
  int error = 0;
  if (SetHardwareClock(adjustment.newTime, &error)) return;
  outcome.hardwareFailure = std::strerror(error);
  Say(run, Format("Can't set the hardware clock: %s\n", outcome.hardwareFailure.c_str()));
}

// The blanks put the time read back in the column of the time the
// adjustment record shows, one under the other.
std::string CheckingClockPrefix(const Run& run) {
  int32_t difference = run.reading.difference;
  size_t digits = std::to_string(difference).size();
  bool more = run.reading.direction == Direction::kMore;
  std::string prefix = more ? "# Checking Clock " : "~ Checking Clock - ";
  if (difference == 1) return prefix + " ";
  return prefix + (more ? "- " : "  ") + std::string(digits - 1, ' ');
}

void RecordCheck(Run& run, const Outcome& outcome, int32_t verification) {
  if (outcome.errorlevel == kClockRefused) {
    CloseRecord(run, Format("! Clock set failed - %s\n# ElvlXit status (9)\n^ End Merol ",
                            outcome.refusal.c_str()));
    return;
  }
  if (run.switches.noWrite) return;
  if (!outcome.recordFailure.empty())
    Record(run, Format("! Record failed on lastclok.fil - %s\n", outcome.recordFailure.c_str()));
  if (!outcome.hardwareFailure.empty())
    Record(run, Format("! Hardware clock set failed - %s\n", outcome.hardwareFailure.c_str()));
  Record(run, CheckingClockPrefix(run) + Format("%d\n", verification));
  CloseRecord(run, Format("# ElvlXit status (%d)\n^ End Merol ", outcome.errorlevel));
}

void ReportNotUpdated(Run& run, const Outcome& outcome) {
  if (outcome.errorlevel == kClockRefused) {
    Say(run, Format("\nCMOS clock NOT updated .. can't set the clock: %s (9)\n", outcome.refusal.c_str()));
    std::fflush(stdout);
    if (outcome.refusedForLackOfRight)
      Warn(run, "merol: setting the clock needs the CAP_SYS_TIME capability (run as root, or see the README)\n");
  } else if (run.switches.noWrite)
    Say(run, "\nCMOS clock NOT updated .. NoWrite switch ON\n");
}

}  // namespace

void UpdateClock(Run& run, const Adjustment& adjustment) {
  Outcome outcome;
  SetClock(run, adjustment, outcome);
  Say(run, Format("\nNewtime = %d\n", Sub32(adjustment.newTime, 1)));
  SetHardware(run, adjustment, outcome);
  int32_t verification = CurrentTime();
  RecordCheck(run, outcome, verification);
  Say(run, Format("Verifying %d\n", verification));
  ReportNotUpdated(run, outcome);
  if (!run.switches.quiet) StampTimeOfDay(run, StampDestination::kConsole);
  if (run.switches.noWrite) CloseRecord(run, Format("- NoWrite ON - no update (%d)\n^ End Merol ", 0));
  EndRun(outcome.errorlevel);
}
