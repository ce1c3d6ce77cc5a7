#include "search/session_search.h"

#include <unistd.h>

#include <cinttypes>

#include "report/activity_log.h"
#include "run/end_of_run.h"
#include "run/output.h"
#include "run/run.h"

namespace {

void WriteOpeningRecords(Run& run) {
  const SwitchTable& s = run.switches;
  const SearchObjects& o = run.objects;
  if (s.quiet) Record(run, "* Quiet\n");
  Record(run, Format("# Look in  - %s\n", run.mailerLogName.c_str()));
  Record(run, Format("# Look for - %s\n", o.primarySpaced.c_str()));
  if (s.secondaryObject) Record(run, Format("& Look for - %s\n", o.secondarySpaced.c_str()));
  if (s.endObject) Record(run, Format("* EndSearch on  \"%s\"\n", o.endRaw.c_str()));
  if (s.stopObject) Record(run, Format("@ StopSearch on \"%s\"\n", o.stopRaw.c_str()));
}

[[noreturn]] void EndNoSession(Run& run, const SessionScan& scan) {
  const SearchObjects& o = run.objects;
  bool secondary = run.switches.secondaryObject != 0;
  Record(run, Format("! Search failed on %s\n", o.primarySpaced.c_str()));
  if (secondary) Record(run, Format("! Search failed on %s (4)\n", o.secondarySpaced.c_str()));
  CloseRecord(run, "^ End Merol ");
  Say(run, Format("Couldn't find %s\n", o.primarySpaced.c_str()));
  if (secondary) Say(run, Format("Couldn't find %s\n", o.secondarySpaced.c_str()));
  Say(run, Format("In searching through %" PRIu64 " lines of %s (4)\n", scan.lineCount - 1,
                  run.mailerLogName.c_str()));
  EndRun(4);
}

[[noreturn]] void EndNoExchangeLine(Run& run) {
  const SearchObjects& o = run.objects;
  CloseRecord(run, Format("! No exchange line for %s (3)\n^ End Merol ", o.primarySpaced.c_str()));
  Say(run, Format("No %s <hextime> / <hextime> for %s in %s (3)\n", o.keywordCompact.c_str(),
                  o.primarySpaced.c_str(), run.mailerLogName.c_str()));
  EndRun(3);
}

[[noreturn]] void EndNothingNew(Run& run, const LastUpdate& last) {
  const SearchObjects& o = run.objects;
  bool secondary = run.switches.secondaryObject != 0;
  Record(run, Format("- No update session with %s\n", o.primarySpaced.c_str()));
  if (secondary) Record(run, Format("@ No update session with %s\n", o.secondarySpaced.c_str()));
  CloseRecord(run, "# ElvlXit status (5)\n^ End Merol ");
  Say(run, Format("No updateable session with %s\n", o.primarySpaced.c_str()));
  if (secondary) Say(run, Format("No updateable session with %s\n", o.secondarySpaced.c_str()));
  Say(run, Format("Last Merol: (%" PRIx32 ") update.. (5)\n", static_cast<uint32_t>(last.value)));
  EndRun(5);
}

void WriteSummaryRecords(Run& run, const SessionScan& scan) {
  const SwitchTable& s = run.switches;
  Record(run, Format("+ Search object%s found %" PRIu64 " time%s\n", s.secondaryObject ? "s" : "",
                     scan.sessionCount, scan.sessionCount > 1 ? "s" : ""));
  if (s.secondaryObject) Record(run, Format("+ Timeset on %s\n", scan.matchedObject.c_str()));
  if (s.addSeconds == 0 && s.subtractSeconds == 0) return;
  Record(run, s.subtractSeconds != 0 ? "- " : "+ ");
  if (s.subtractSeconds != 0) Record(run, Format("CmdLine -%d from remote\n", static_cast<int>(s.subtractSeconds)));
  if (s.addSeconds != 0) Record(run, Format("CmdLine +%d to remote\n", static_cast<int>(s.addSeconds)));
}

}  // namespace

LastUpdate BeginSessionSearch(Run& run) {
  WriteOpeningRecords(run);
  LastUpdate last = ReadLastUpdate();
  if (last.opened) Record(run, Format("# lastclok from GMT %s\n", last.firstLine.c_str()));
  return last;
}

void EndSessionSearch(Run& run, const std::string& workingCopy, SessionScan& scan,
                      const LastUpdate& last) {
  FinishScan(scan);
  unlink(workingCopy.c_str());
  if (scan.sessionCount == 0) EndNoSession(run, scan);
  if (!scan.exchangeFound) EndNoExchangeLine(run);
  if (last.value == scan.reading.them) EndNothingNew(run, last);
  run.reading = scan.reading;
  WriteSummaryRecords(run, scan);
}
