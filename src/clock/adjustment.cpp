#include "clock/adjustment.h"

#include <cinttypes>

#include "clock/system_clock.h"
#include "report/activity_log.h"
#include "report/stamp.h"
#include "run/end_of_run.h"
#include "run/numbers.h"
#include "run/output.h"
#include "run/run.h"

namespace {

bool More(const Run& run) { return run.reading.direction == Direction::kMore; }
bool Less(const Run& run) { return run.reading.direction == Direction::kLess; }
bool Synchronized(const Run& run) { return run.reading.direction == Direction::kSynchronized; }
uint32_t Hex(int32_t count) { return static_cast<uint32_t>(count); }

void ReportReading(Run& run) {
  if (run.switches.quiet) return;
  const ExchangeReading& r = run.reading;
  const SearchObjects& o = run.objects;
  StampTimeOfDay(run, StampDestination::kConsole);
  SayAlways(Format("\nSeconds elapsed since 0 GMT = %d\n", run.startTime));
  SayAlways(Format("\nLast %s %s\n", o.keywordCompact.c_str(), r.text.c_str()));
  SayAlways(Format("\nSeconds since 1970 <ours> = %d (%" PRIx32 ")", r.ours, Hex(r.ours)));
  SayAlways(Format("\nSeconds since 1970 <them> = %d (%" PRIx32 ")\n", r.them, Hex(r.them)));
  if (run.switches.endObject) SayAlways(Format("Session end search string  = \"%s\"\n", o.endRaw.c_str()));
  if (run.switches.stopObject) SayAlways(Format("Session stop search string = \"%s\"\n", o.stopRaw.c_str()));
}

void RecordExchange(Run& run) {
  const SearchObjects& o = run.objects;
  const char* text = run.reading.text.c_str();
  if (run.switches.keyword)
    Record(run, Format("# %s %s\n", o.keywordCompact.c_str(), text));
  else
    Record(run, Format("#%s(%s)\n", o.keywordSpaced.c_str(), text));
}

void ReportDifference(Run& run) {
  if (Synchronized(run)) return;
  int32_t difference = run.reading.difference;
  Say(run, Format("\nDifference from remote's clock = %d %s %s\n", difference, Seconds(difference),
                  More(run) ? "(more)" : "(less)"));
  if (!run.switches.noWrite) Say(run, "\nSetting clock .. ");
}

void ReportOffsetsAndLimit(Run& run) {
  const SwitchTable& s = run.switches;
  if (s.subtractSeconds != 0 || s.addSeconds != 0) Say(run, "TZ/DST adjustment - ");
  if (s.subtractSeconds != 0) Say(run, Format("%d (less)\n", s.subtractSeconds));
  if (s.addSeconds != 0) Say(run, Format("%d (more)\n", s.addSeconds));
  if (s.maxChange) Say(run, Format("Maximum change allowed (%d)\n", s.maxChangeSeconds));
}

void MarkNoUpdate(Run& run, int position) { run.switches.noWrite = position ? position : 1; }

// /y: a change back must not reach into yesterday.
void CheckDayRollback(Run& run, Adjustment& adjustment) {
  if (!run.switches.sameDayOrLater || !Less(run)) return;
  if (Sub32(run.day.secondsSinceMidnight, run.reading.difference) > 0) return;
  adjustment.dayRollback = true;
  MarkNoUpdate(run, run.switches.sameDayOrLater);
  Say(run, "\nRollback violation - no update\n");
}

// /t: a change forward must not reach into tomorrow.
void CheckDayOverrun(Run& run, Adjustment& adjustment) {
  if (!run.switches.sameDayOrEarlier || !More(run)) return;
  if (run.reading.difference <= run.day.secondsToMidnight) return;
  adjustment.dayOverrun = true;
  MarkNoUpdate(run, run.switches.sameDayOrEarlier);
  Say(run, "\nOverrun violation - no update\n");
}

void CheckDaySafety(Run& run, Adjustment& adjustment) {
  // Without any stamp in this run the position would be stale: take it now.
  if (run.switches.quiet && !run.switches.activityLog) RefreshDayPosition(run);
  CheckDayRollback(run, adjustment);
  CheckDayOverrun(run, adjustment);
}

[[noreturn]] void EndSynchronized(Run& run) {
  CloseRecord(run, "* Clocks syncronized - no update (0)\n^ End Merol ");
  Say(run, "\nWow! Both clocks are syncronized! (0)\n");
  EndRun(0);
}

void RecordAdjustment(Run& run, const Adjustment& adjustment) {
  if (adjustment.dayOverrun) Record(run, "! Day Overrun violation\n");
  if (adjustment.dayRollback) Record(run, "! Day Rollback violation\n");
  int32_t difference = run.reading.difference;
  Record(run, Format("%s% d %s%s %d\n", More(run) ? "+ Add" : "- Sub", difference, Seconds(difference),
                     More(run) ? " to" : " from", adjustment.currentTime));
}

// A change beyond a limit is refused; the excess is what it went over by.
// A negative difference is the -2^31 that stands for 2^31 seconds: beyond
// every limit.
void CheckLimit(Run& run, int position, int32_t limit, bool applies, const char* console,
                const char* record) {
  int32_t difference = run.reading.difference;
  if (!position || !applies || (difference >= 0 && difference <= limit)) return;
  int32_t excess = Sub32(difference, limit);
  MarkNoUpdate(run, position);
  Say(run, Format(console, excess));
  Record(run, Format(record, excess));
}

void CheckLimits(Run& run) {
  const SwitchTable s = run.switches;
  CheckLimit(run, s.maxMinus, s.maxMinusSeconds, Less(run), "MAX(-) difference exceeded by %d\n",
             "! Max(-) change exceeded - %d\n");
  CheckLimit(run, s.maxPlus, s.maxPlusSeconds, More(run), "MAX(+) difference exceeded by %d\n",
             "! Max(+) change exceeded - %d\n");
  CheckLimit(run, s.maxChange, s.maxChangeSeconds, true, "\nMAX(+/-) difference exceeded by %d\n",
             "! Max(+/-) change exceeded - %d\n");
}

int32_t NewTime(const Run& run, int32_t currentTime) {
  int32_t moved = More(run) ? Add32(currentTime, run.reading.difference)
                            : Sub32(currentTime, run.reading.difference);
  return Add32(moved, 1);
}

}  // namespace

const char* Seconds(int32_t count) { return count > 1 || count == 0 ? "seconds" : "second"; }

Adjustment DecideAdjustment(Run& run) {
  Adjustment adjustment;
  ReportReading(run);
  RecordExchange(run);
  ReportDifference(run);
  ReportOffsetsAndLimit(run);
  CheckDaySafety(run, adjustment);
  adjustment.currentTime = CurrentTime();
  if (Synchronized(run)) EndSynchronized(run);
  adjustment.newTime = NewTime(run, adjustment.currentTime);
  RecordAdjustment(run, adjustment);
  CheckLimits(run);
  return adjustment;
}
