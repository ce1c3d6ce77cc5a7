/*
 * Turns a finished scan into what the run does next: an ending code with its records and messages,
 * or a reading handed on in a SearchFound. EndSessionSearch finishes the scan before it looks at
 * the outcome, prints the warnings, then sets end to 4 when no session was found, to 3 when a
 * session gave no reading, and otherwise leaves it empty. EndIfZonesDiffer can still turn a
 * reading under /b into the same ending 3.
 */
#include "search/session_search.h"

#include <cinttypes>

#include "base/format.h"
#include "report/activity_log.h"

namespace {

int EndNoSession(const CommandLine& line, Output& out, const ScanOutcome& outcome) {
  const SearchObjects& o = line.objects;
  bool secondary = line.switches.secondaryObject != 0;
  Record(out, Format("! Search failed on %s\n", o.primarySpaced.c_str()));
  if (secondary) Record(out, Format("! Search failed on %s (4)\n", o.secondarySpaced.c_str()));
  CloseRecord(out, "^ End Merol ");
  StdoutUnlessQuiet(out, Format("Couldn't find %s\n", o.primarySpaced.c_str()));
  if (secondary) StdoutUnlessQuiet(out, Format("Couldn't find %s\n", o.secondarySpaced.c_str()));
  // lineCount stands one above the lines read: for a binkd log of 12 lines it is 13, and the
  // message says 12. The subtraction is unsigned, so the count must be at least 1.
  StdoutUnlessQuiet(out, Format("In searching through %" PRIu64 " lines of %s (4)\n", outcome.lineCount - 1,
                                line.mailerLogName.c_str()));
  return 4;
}

int EndNoExchangeLine(const CommandLine& line, Output& out) {
  const SearchObjects& o = line.objects;
  // One text holds two lines: the failure, and the start of the end line, which CloseRecord
  // completes with the time.
  CloseRecord(out, Format("! No exchange line for %s (3)\n^ End Merol ", o.primarySpaced.c_str()));
  StdoutUnlessQuiet(out, Format("No %s <hextime> / <hextime> for %s in %s (3)\n", KeywordCompactOf(line),
                                o.primarySpaced.c_str(), line.mailerLogName.c_str()));
  return 3;
}

}  // namespace

void WriteSummaryRecords(const SearchFound& found, const CommandLine& line, Output& out) {
  const SwitchTable& s = line.switches;
  Record(out, Format("+ Search object%s found %" PRIu64 " time%s\n", s.secondaryObject ? "s" : "",
                     found.sessionCount, found.sessionCount > 1 ? "s" : ""));
  if (s.secondaryObject) Record(out, Format("+ Timeset on %s\n", found.matchedObject.c_str()));
  if (s.addSeconds == 0 && s.subtractSeconds == 0) return;
  // The sign has no newline, so the CmdLine text completes its line. With both offsets it is
  // written once, as a minus, ahead of the subtraction.
  Record(out, s.subtractSeconds != 0 ? "- " : "+ ");
  if (s.subtractSeconds != 0)
    Record(out, Format("CmdLine -%d from remote\n", static_cast<int>(s.subtractSeconds)));
  if (s.addSeconds != 0) Record(out, Format("CmdLine +%d to remote\n", static_cast<int>(s.addSeconds)));
}

namespace {

// The sysop learns why the latest session with the remote set nothing.
void WarnOfUnusedTime(const ScanOutcome& outcome, Output& out) {
  // Independent of readingFound: an earlier session's reading may be in use while the latest TIME
  // was refused, and the warning still appears.
  if (outcome.unusedTimeFrom.empty()) return;
  StderrUnlessQuiet(out, Format("merol: TIME from %s not used: %s\n", outcome.unusedTimeFrom.c_str(),
                                outcome.unusedTimeBecause.c_str()));
}

// Under /b, why the latest session with the remote gave nothing; without
// it, that the log looks like binkd's.
void WarnOfNoReading(const ScanOutcome& outcome, Output& out) {
  if (outcome.readingFound || outcome.sessionCount == 0) return;
  if (outcome.looksLikeBinkd) StderrUnlessQuiet(out, "merol: this looks like a binkd log: add /b\n");
  if (!outcome.noReadingBecause.empty())
    StderrUnlessQuiet(out, Format("merol: no reading from %s: %s\n", outcome.noReadingFrom.c_str(),
                                  outcome.noReadingBecause.c_str()));
}

}  // namespace

void WriteOpeningRecords(const CommandLine& line, Output& out) {
  const SwitchTable& s = line.switches;
  const SearchObjects& o = line.objects;
  if (s.quiet) Record(out, "* Quiet\n");
  Record(out, Format("# Look in  - %s\n", line.mailerLogName.c_str()));
  if (line.consensus)
    Record(out, "# Look for - the links that agree\n");
  else
    Record(out, Format("# Look for - %s\n", o.primarySpaced.c_str()));
  if (s.secondaryObject) Record(out, Format("& Look for - %s\n", o.secondarySpaced.c_str()));
  // ShapesDosSearch decides, not the bare switch: under /b the DOS search switches leave no trace
  // in the log.
  if (ShapesDosSearch(s, &SwitchTable::endObject))
    Record(out, Format("* EndSearch on  \"%s\"\n", o.endRaw.c_str()));
  if (ShapesDosSearch(s, &SwitchTable::stopObject))
    Record(out, Format("@ StopSearch on \"%s\"\n", o.stopRaw.c_str()));
}

SearchFound EndSessionSearch(SessionScan& scan, const CommandLine& line, Output& out) {
  FinishScan(scan);
  const ScanOutcome& outcome = scan.outcome;
  WarnOfUnusedTime(outcome, out);
  WarnOfNoReading(outcome, out);
  SearchFound found;
  if (outcome.sessionCount == 0)
    found.end = EndNoSession(line, out, outcome);
  else if (!outcome.readingFound)
    found.end = EndNoExchangeLine(line, out);
  // Copied even when end is set, so a caller must test end before it uses the reading.
  found.reading = outcome.reading;
  found.sessionCount = outcome.sessionCount;
  found.matchedObject = outcome.matchedObject;
  return found;
}

RunEnd EndIfZonesDiffer(const LogEnding& ending, const SearchFound& found, const CommandLine& line,
                        Output& out) {
  if (!line.switches.binkdMode) return std::nullopt;
  ZoneCheck zone = CheckBinkdZone(ending);
  if (!ZonesDiffer(zone)) return std::nullopt;
  // Names the object that matched, which may be the secondary one; the ending below names the
  // primary.
  StderrUnlessQuiet(out, Format("merol: no reading from %s: %s\n", found.matchedObject.c_str(),
                                ZoneMismatchText(zone, line.mailerLogName).c_str()));
  return EndNoExchangeLine(line, out);
}
