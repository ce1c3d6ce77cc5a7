/*
 * Turns a reading and the decision made on it into text for two places: the console, and the
 * activity log through Record and CloseRecord. The functions keep no state of their own; they
 * share only the Output handed to each, so the order of the calls is the order of the lines. Quiet
 * is heeded for console text alone: no function here tests it before writing a record.
 */
#include "clock/adjustment_report.h"

#include <cinttypes>

#include "base/format.h"
#include "report/activity_log.h"

namespace {

bool More(const ExchangeReading& r) { return r.direction == Direction::kMore; }
// For PRIx32, which takes an unsigned value: -1 shows as ffffffff.
uint32_t Hex(int32_t count) { return static_cast<uint32_t>(count); }

// An empty excess means the limit held or did not apply, and nothing is written.
void ReportLimit(const std::optional<int32_t>& excess, const char* console, const char* record, Output& out) {
  if (!excess) return;
  std::string count = Format("%d\n", *excess);
  StdoutUnlessQuiet(out, console + count);
  Record(out, record + count);
}

}  // namespace

void ReportReading(const ExchangeReading& r, const CommandLine& line, int32_t startTime, Output& out) {
  // This one test covers the whole report, which is why the calls below can use the form that
  // ignores quiet.
  if (out.quiet) return;
  const SearchObjects& o = line.objects;
  StdoutEvenIfQuiet(Format("\nSeconds elapsed since 0 GMT = %d\n", startTime));
  StdoutEvenIfQuiet(Format("\nLast %s %s\n", KeywordCompactOf(line), r.text.c_str()));
  StdoutEvenIfQuiet(Format("\nSeconds since 1970 <ours> = %d (%" PRIx32 ")", r.ours, Hex(r.ours)));
  StdoutEvenIfQuiet(Format("\nSeconds since 1970 <them> = %d (%" PRIx32 ")\n", r.them, Hex(r.them)));
  if (ShapesDosSearch(line.switches, &SwitchTable::endObject))
    StdoutEvenIfQuiet(Format("Session end search string  = \"%s\"\n", o.endRaw.c_str()));
  if (ShapesDosSearch(line.switches, &SwitchTable::stopObject))
    StdoutEvenIfQuiet(Format("Session stop search string = \"%s\"\n", o.stopRaw.c_str()));
}

void RecordExchange(const ExchangeReading& r, const CommandLine& line, Output& out) {
  if (ShapesDosSearch(line.switches, &SwitchTable::keyword))
    Record(out, Format("# %s %s\n", KeywordCompactOf(line), r.text.c_str()));
  else
    Record(out, Format("#%s(%s)\n", kKeywordSpaced, r.text.c_str()));
}

void ReportDifference(const ExchangeReading& r, const SwitchTable& switches, Output& out) {
  if (r.direction == Direction::kSynchronized) return;
  StdoutUnlessQuiet(out, Format("\nDifference from remote's clock = %d %s %s\n", r.difference,
                                Seconds(r.difference), More(r) ? "(more)" : "(less)"));
  // Left without a newline, so the next console text continues on this line.
  if (!switches.noWrite) StdoutUnlessQuiet(out, "\nSetting clock .. ");
}

void ReportOffsetsAndLimit(const SwitchTable& s, Output& out) {
  // The label is written once for both offsets: 3600 and 60 give "TZ/DST adjustment - 3600
  // (less)", then "60 (more)" on a line of its own.
  if (s.subtractSeconds != 0 || s.addSeconds != 0) StdoutUnlessQuiet(out, "TZ/DST adjustment - ");
  if (s.subtractSeconds != 0) StdoutUnlessQuiet(out, Format("%d (less)\n", s.subtractSeconds));
  if (s.addSeconds != 0) StdoutUnlessQuiet(out, Format("%d (more)\n", s.addSeconds));
  if (s.maxChange) StdoutUnlessQuiet(out, Format("Maximum change allowed (%d)\n", s.maxChangeSeconds));
}

void ReportDaySafety(const Adjustment& a, Output& out) {
  if (a.dayRollback) StdoutUnlessQuiet(out, "\nRollback violation - no update\n");
  if (a.dayOverrun) StdoutUnlessQuiet(out, "\nOverrun violation - no update\n");
}

int EndSynchronized(Output& out) {
  CloseRecord(out, "* Clocks syncronized - no update (0)\n^ End Merol ");
  StdoutUnlessQuiet(out, "\nWow! Both clocks are syncronized! (0)\n");
  return 0;
}

// At most one violation is recorded, as an overrun needs a change forward and a rollback a change
// back. The adjustment line follows even when the update was stopped.
void RecordAdjustment(const ExchangeReading& r, const Adjustment& a, Output& out) {
  if (a.dayOverrun) Record(out, "! Day Overrun violation\n");
  if (a.dayRollback) Record(out, "! Day Rollback violation\n");
  // The blank in "% d" sets a positive difference off from the word: "+ Add 30". The time shown is
  // the one before the change.
  Record(out, Format("%s% d %s%s %d\n", More(r) ? "+ Add" : "- Sub", r.difference, Seconds(r.difference),
                     More(r) ? " to" : " from", a.currentTime));
}

// The first two limits exclude each other by direction, but the third can join either: a change of
// 700 against a limit of 600 reports 100.
void ReportLimits(const Adjustment& a, Output& out) {
  ReportLimit(a.maxMinusExcess, "MAX(-) difference exceeded by ", "! Max(-) change exceeded - ", out);
  ReportLimit(a.maxPlusExcess, "MAX(+) difference exceeded by ", "! Max(+) change exceeded - ", out);
  ReportLimit(a.maxChangeExcess, "\nMAX(+/-) difference exceeded by ", "! Max(+/-) change exceeded - ", out);
}
