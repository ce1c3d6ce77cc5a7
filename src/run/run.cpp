#include "run/run.h"

#include <cerrno>
#include <cinttypes>
#include <new>

#include "base/format.h"
#include "base/system_clock.h"
#include "clock/adjustment.h"
#include "clock/adjustment_report.h"
#include "clock/clock_update.h"
#include "clock/last_update.h"
#include "clock/reading_checks.h"
#include "clock/step_record.h"
#include "clock/update_lock.h"
#include "links/link_history.h"
#include "links/links_consensus.h"
#include "links/links_copy.h"
#include "platform/local_time.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "report/activity_log.h"
#include "run/links_command.h"
#include "run/screens.h"
#include "run/switches.h"
#include "search/mailer_log.h"
#include "search/scan_targets.h"
#include "search/session_scan.h"
#include "search/session_search.h"
#include "search/working_copy.h"

namespace {

constexpr uint64_t kMinimumFreeKilobytes = 35;

// One run's records, filled in the order of the run.
struct Run {
  Arguments args;
  CommandLine line;
  Output out;
  int32_t startTime = 0;
  UpdateLock lock;
};

// Help and version come first: a Unix user types them before anything else.
// --help is the Unix help; the DOS help words (?, h, /h, -?...) keep the
// DOS help screen.
RunEnd OfferHelpAndVersion(const Arguments& args) {
  if (args.Count() < 2) return std::nullopt;
  const std::string& first = args.typed[1];
  if (first == "--version") return ShowVersion();
  if (first == "--help") return ShowUnixHelp();
  if (IsHelpWord(first)) return ShowHelpScreen();
  return std::nullopt;
}

// Local time in UTC where TZ meant a zone moves every stamp, the day
// switches and the reading of binkd's prefixes: said once, whatever /q says.
void TellUnknownZone() {
  platform::UnknownZone unknown = platform::UnknownZoneOfTz();
  if (unknown.setting.empty()) return;
  StderrEvenIfQuiet(
      Format("merol: TZ=%s names no zone here (no zone file %s, nor rules such as "
             "CET-1CEST,M3.5.0,M10.5.0/3): local time is UTC\n",
             unknown.setting.c_str(), unknown.fileLookedFor.c_str()));
}

RunEnd CheckScreenArgument(Run& run) {
  const Arguments& args = run.args;
  if (args.Count() < 2 || run.line.consensus) return std::nullopt;
  char first = args.typed[1].empty() ? '\0' : args.typed[1][0];
  if (first == '-' || first == '/' || first == '\\') return ShowSyntaxScreen();
  return std::nullopt;
}

// "Not enough memory to run Merol (7).. 34816": the figure in whole kilobytes.
std::string NotEnoughMemoryText(uint64_t freeBytes) {
  return Format("Not enough memory to run Merol (7).. %" PRIu64 "\n", freeBytes / 1024 * 1024);
}

RunEnd CheckFreeMemory() {
  uint64_t freeBytes = platform::FreeBytes();
  if (freeBytes / 1024 >= kMinimumFreeKilobytes) return std::nullopt;
  StdoutEvenIfQuiet(NotEnoughMemoryText(freeBytes));
  return 7;
}

// A run that runs out of memory later ends as the check would have ended it,
// once what it held is given back: its working copy removed, the activity
// log's entry closed when it was begun.
int EndOutOfMemory(Output& out) {
  StdoutUnlessQuiet(out, NotEnoughMemoryText(platform::FreeBytes()));
  StderrEvenIfQuiet(Format("merol: out of memory: %s\n", platform::ErrorText(ENOMEM)));
  if (!out.log.pending.empty()) CloseRecord(out, "! Not enough memory to run Merol (7)\n^ End Merol ");
  return 7;
}

RunEnd ReadSwitches(Run& run) {
  SwitchTable& switches = run.line.switches;
  ReadSwitchPositions(run.args, switches);
  run.out.quiet = switches.quiet != 0;
  for (const std::string& slip : FindSlips(run.args)) StderrEvenIfQuiet(slip);
  std::vector<LogRequest> logs;
  SwitchRefusal refusal = ReadSwitchValues(run.args, switches, run.line.objects, logs);
  if (!refusal.refused) refusal = ReadLongOptions(run.args, run.line.consensus, run.line.options);
  if (!refusal.refused && run.line.consensus && switches.secondaryObject)
    refusal = {true, "merol: --consensus takes every link: /o names a remote\n"};
  if (refusal.refused) {
    StdoutUnlessQuiet(run.out, "Improper command line syntax (6)\n");
    if (!refusal.told.empty())
      StderrEvenIfQuiet(refusal.told);
    else if (run.args.Count() > 3)  // the one refusal that names no switch of its own
      StderrEvenIfQuiet(Format("merol: %s as argument 2 wants a switch after it, not \"%s\"\n",
                               run.args.typed[2].c_str(), run.args.typed[3].c_str()));
    return 6;
  }
  for (const LogRequest& log : logs) {
    switches.activityLog = log.index;
    if (RunEnd end = OpenActivityLog(run.out, log.name)) return end;
  }
  return std::nullopt;
}

RunEnd CheckRemoteGiven(Run& run) {
  const Arguments& args = run.args;
  if (run.line.consensus) return std::nullopt;
  if (args.Count() < 2) return ShowMissingRemoteScreen();
  if (RemoteIsBlank(args.typed[1])) {
    StderrEvenIfQuiet("merol: the remote ID is empty\n");
    return ShowMissingRemoteScreen();
  }
  return std::nullopt;
}

// Found once the switches are read: argument 2 when no switch stands there,
// else under /b binkd's log, else the first of the DOS names.
std::string MailerLogName(Run& run) {
  if (SecondArgumentIsMailerLog(run.args)) return run.args.typed[2];
  if (run.line.switches.binkdMode) return BinkdMailerLog();
  return DiscoverMailerLog();
}

// Run control: the command line read, the activity log open, the banner.
RunEnd ReadCommandLine(Run& run, int argc, char** argv) {
  run.args = MakeArguments(argc, argv);
  if (RunEnd end = OfferHelpAndVersion(run.args)) return end;
  TellUnknownZone();
  if (RunEnd end = OfferLinksReport(run.args)) return end;
  run.line.consensus = IsConsensusRun(run.args);
  if (RunEnd end = CheckScreenArgument(run)) return end;
  if (RunEnd end = CheckFreeMemory()) return end;
  run.startTime = CurrentTime();
  if (RunEnd end = ReadSwitches(run)) return end;
  ShowBanner(run.out);
  if (RunEnd end = CheckRemoteGiven(run)) return end;
  if (!run.line.consensus) SetPrimaryObject(run.args, run.line.objects);
  run.line.mailerLogName = MailerLogName(run);
  return std::nullopt;
}

// The day safety switches go by the latest stamp of the run: the console
// report's, or under /q the run header's; without any, the moment's.
DayPosition DayForSafetyChecks(Output& out, const DayPosition& reportStamp, const DayPosition& headerStamp) {
  if (!out.quiet) return reportStamp;
  return out.log.IsOpen() ? headerStamp : StampNow();
}

// The remote whose session gave the reading.
std::string RemoteOfReading(const SearchFound& found, const CommandLine& line) {
  return found.matchedObject.empty() ? line.objects.primarySpaced : found.matchedObject;
}

// What the choice of the links rests on besides them. lastclok.fil counts
// only where there is no step history to tell what was applied.
ConsensusBasis BasisOf(Run& run, const LastUpdate& last, const StepHistory& steps) {
  ConsensusBasis basis;
  basis.now = run.startTime;
  if (last.exists && steps.steps.empty()) basis.record = last.value;
  basis.options = run.line.options;
  return basis;
}

// Nothing new (5): the reading was applied already, taken before the last
// step, or older than --max-age.
RunEnd EndIfNotNew(Run& run, const SearchFound& found, const LastUpdate& last, const StepHistory& steps,
                   const LogText& text) {
  const ExchangeReading& reading = found.reading;
  std::string remote = RemoteOfReading(found, run.line);
  if (RunEnd end = EndIfApplied(reading.them, last, run.line, run.out)) return end;
  if (RunEnd end = EndIfBeforeLastStep(reading, remote, steps, text, last, run.line, run.out)) return end;
  return CheckReadingAge(reading, remote, run.startTime, last, run.line, run.out);
}

// The decision between its reports, then the update, below the report of
// what the run would apply.
int DecideAndUpdate(Run& run, const Application& apply, const LastUpdate& last, const StepHistory& steps,
                    const DayPosition& reportStamp, const DayPosition& headerStamp) {
  const ExchangeReading& reading = apply.reading;
  Output& out = run.out;
  const SwitchTable& switches = run.line.switches;
  ReportDifference(reading, switches, out);
  ReportOffsetsAndLimit(switches, out);
  DayPosition day = DayForSafetyChecks(out, reportStamp, headerStamp);
  Adjustment adjustment = DecideAdjustment(reading, switches, day, CurrentTime());
  ReportDaySafety(adjustment, out);
  if (adjustment.synchronized) return EndSynchronized(out);
  RecordAdjustment(reading, adjustment, out);
  ReportLimits(adjustment, out);
  int errorlevel = UpdateClock(apply, adjustment, last, steps, out);
  if (errorlevel != 2) StampOnStdoutUnlessQuiet(out);
  return errorlevel;
}

// The reading's report, then the decision and the update.
int AdjustClock(Run& run, const Application& apply, const LastUpdate& last, const StepHistory& steps,
                const DayPosition& headerStamp) {
  DayPosition reportStamp = StampOnStdoutUnlessQuiet(run.out);
  ReportReading(apply.reading, run.line, run.startTime, run.out);
  RecordExchange(apply.reading, run.line, run.out);
  return DecideAndUpdate(run, apply, last, steps, reportStamp, headerStamp);
}

// The working copy's name, the run header, the lock, what a killed run
// left, and the step history: the start of every run that may set the
// clock. The lock comes before the copy, so that a run sees every session
// that a run before it applied, and applies none older.
RunEnd StartUnderTheLock(Run& run, const MailerLogCopy& copy, DayPosition& header, StepRecord& steps) {
  if (copy.end) return copy.end;
  header = WriteRunHeader(run.out);
  run.lock = LockLastUpdate(run.out);
  if (run.lock.end) return run.lock.end;
  RemoveLeftWorkingCopies();
  RemoveLeftTemporaryRecords();
  steps = ReadStepRecord(run.out);
  return steps.end;
}

// A run naming a remote, stage by stage.
int NamedRemoteStages(Run& run) {
  MailerLogCopy copy = ChooseWorkingCopy();
  DayPosition header;
  StepRecord steps;
  if (RunEnd end = StartUnderTheLock(run, copy, header, steps)) return *end;
  SessionScan scan = StartScan(ScanTargetsOf(run.line));
  AskForStepPrints(steps.history, scan.text);
  if (RunEnd end = CopyMailerLog(copy, run.line, scan, run.out)) return *end;
  WriteOpeningRecords(run.line, run.out);
  LastUpdate last = ReadLastUpdate(run.out);
  if (last.end) return *last.end;
  MendStepRecord(steps.history, last);
  if (RunEnd end = ReadBackCopy(copy, scan, run.out)) return *end;
  RemoveWorkingCopy(copy);
  SearchFound found = EndSessionSearch(scan, run.line, run.out);
  if (found.end) return *found.end;
  if (RunEnd end = EndIfZonesDiffer(copy.ending, found, run.line, run.out)) return *end;
  if (RunEnd end = EndIfNotNew(run, found, last, steps.history, scan.text)) return *end;
  WriteSummaryRecords(found, run.line, run.out);
  Application apply = ApplicationOf(found.reading, RemoteOfReading(found, run.line), run.line, scan.text);
  return AdjustClock(run, apply, last, steps.history, header);
}

// merol --consensus, stage by stage: every link of the log, and the clock
// set by those that agree.
int ConsensusStages(Run& run) {
  MailerLogCopy copy = ChooseWorkingCopy();
  DayPosition header;
  StepRecord steps;
  if (RunEnd end = StartUnderTheLock(run, copy, header, steps)) return *end;
  LinksLogRead log = CopyAndReadLinks(copy, run.line, steps.history, run.out);
  if (log.end) return *log.end;
  RemoveWorkingCopy(copy);
  WriteOpeningRecords(run.line, run.out);
  LastUpdate last = ReadLastUpdate(run.out);
  if (last.end) return *last.end;
  MendStepRecord(steps.history, last);
  ShiftByTheSteps(log.histories, steps.history, log.text);
  Consensus consensus = ChooseConsensus(log.histories, BasisOf(run, last, steps.history));
  if (run.line.switches.binkdMode) RefuseWhereZonesDiffer(consensus, log.ending, run.line.mailerLogName);
  DayPosition reportStamp = StampOnStdoutUnlessQuiet(run.out);
  ReportConsensus(consensus, run.startTime, run.out);
  if (RunEnd end = EndWithoutConsensus(consensus, last.value, run.out)) return *end;
  Application apply = ApplicationOf(consensus, run.line.mailerLogName, PrintNow(log.text));
  return DecideAndUpdate(run, apply, last, steps.history, reportStamp, header);
}

int RunStages(Run& run, int argc, char** argv) {
  if (RunEnd end = ReadCommandLine(run, argc, argv)) return *end;
  return run.line.consensus ? ConsensusStages(run) : NamedRemoteStages(run);
}

}  // namespace

int RunMerol(int argc, char** argv) {
  Run run;
  int errorlevel = 0;
  try {
    errorlevel = RunStages(run, argc, argv);
  } catch (const std::bad_alloc&) {
    errorlevel = EndOutOfMemory(run.out);
  }
  WriteActivityLog(run.out, errorlevel == 8);
  RemoveUnusedLock(run.lock, errorlevel == 8);
  return errorlevel;
}
