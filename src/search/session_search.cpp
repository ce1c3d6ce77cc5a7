#include "search/session_search.h"

#include <cinttypes>

#include "base/format.h"
#include "report/activity_log.h"

namespace {

int EndNoSession(const CommandLine& line, const Output& out, const ScanOutcome& outcome) {
  const SearchObjects& o = line.objects;
  bool secondary = line.switches.secondaryObject != 0;
  Record(out, Format("! Search failed on %s\n", o.primarySpaced.c_str()));
  if (secondary) Record(out, Format("! Search failed on %s (4)\n", o.secondarySpaced.c_str()));
  CloseRecord(out, "^ End Merol ");
  Say(out, Format("Couldn't find %s\n", o.primarySpaced.c_str()));
  if (secondary) Say(out, Format("Couldn't find %s\n", o.secondarySpaced.c_str()));
  Say(out, Format("In searching through %" PRIu64 " lines of %s (4)\n", outcome.lineCount - 1,
                  line.mailerLogName.c_str()));
  return 4;
}

int EndNoExchangeLine(const CommandLine& line, const Output& out) {
  const SearchObjects& o = line.objects;
  CloseRecord(out, Format("! No exchange line for %s (3)\n^ End Merol ", o.primarySpaced.c_str()));
  Say(out, Format("No %s <hextime> / <hextime> for %s in %s (3)\n", o.keywordCompact.c_str(),
                  o.primarySpaced.c_str(), line.mailerLogName.c_str()));
  return 3;
}

int EndNothingNew(const CommandLine& line, const Output& out, int32_t lastUpdate) {
  const SearchObjects& o = line.objects;
  bool secondary = line.switches.secondaryObject != 0;
  Record(out, Format("- No update session with %s\n", o.primarySpaced.c_str()));
  if (secondary) Record(out, Format("@ No update session with %s\n", o.secondarySpaced.c_str()));
  CloseRecord(out, "# ElvlXit status (5)\n^ End Merol ");
  Say(out, Format("No updateable session with %s\n", o.primarySpaced.c_str()));
  if (secondary) Say(out, Format("No updateable session with %s\n", o.secondarySpaced.c_str()));
  Say(out, Format("Last Merol: (%" PRIx32 ") update.. (5)\n", static_cast<uint32_t>(lastUpdate)));
  return 5;
}

void WriteSummaryRecords(const CommandLine& line, const Output& out, const ScanOutcome& outcome) {
  const SwitchTable& s = line.switches;
  Record(out, Format("+ Search object%s found %" PRIu64 " time%s\n", s.secondaryObject ? "s" : "",
                     outcome.sessionCount, outcome.sessionCount > 1 ? "s" : ""));
  if (s.secondaryObject) Record(out, Format("+ Timeset on %s\n", outcome.matchedObject.c_str()));
  if (s.addSeconds == 0 && s.subtractSeconds == 0) return;
  Record(out, s.subtractSeconds != 0 ? "- " : "+ ");
  if (s.subtractSeconds != 0)
    Record(out, Format("CmdLine -%d from remote\n", static_cast<int>(s.subtractSeconds)));
  if (s.addSeconds != 0) Record(out, Format("CmdLine +%d to remote\n", static_cast<int>(s.addSeconds)));
}

// The sysop learns why the latest session with the remote set nothing.
void WarnOfUnusedTime(const ScanOutcome& outcome, const Output& out) {
  if (outcome.unusedTimeFrom.empty()) return;
  Warn(out, Format("merol: TIME from %s not used: %s\n", outcome.unusedTimeFrom.c_str(), outcome.unusedTimeBecause.c_str()));
}

}  // namespace

void WriteOpeningRecords(const CommandLine& line, const Output& out) {
  const SwitchTable& s = line.switches;
  const SearchObjects& o = line.objects;
  if (s.quiet) Record(out, "* Quiet\n");
  Record(out, Format("# Look in  - %s\n", line.mailerLogName.c_str()));
  Record(out, Format("# Look for - %s\n", o.primarySpaced.c_str()));
  if (s.secondaryObject) Record(out, Format("& Look for - %s\n", o.secondarySpaced.c_str()));
  if (s.endObject) Record(out, Format("* EndSearch on  \"%s\"\n", o.endRaw.c_str()));
  if (s.stopObject) Record(out, Format("@ StopSearch on \"%s\"\n", o.stopRaw.c_str()));
}

SearchFound EndSessionSearch(MailerLogCopy& copy, int32_t lastUpdate, const CommandLine& line,
                             const Output& out) {
  FinishScan(copy.scan);
  const ScanOutcome& outcome = copy.scan.outcome;
  copy.file.Remove();
  WarnOfUnusedTime(outcome, out);
  SearchFound found;
  if (outcome.sessionCount == 0)
    found.end = EndNoSession(line, out, outcome);
  else if (!outcome.readingFound)
    found.end = EndNoExchangeLine(line, out);
  else if (lastUpdate == outcome.reading.them)
    found.end = EndNothingNew(line, out, lastUpdate);
  if (found.end) return found;
  found.reading = outcome.reading;
  WriteSummaryRecords(line, out, outcome);
  return found;
}
