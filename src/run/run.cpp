#include "run/run.h"

#include <cinttypes>

#include "clock/adjustment.h"
#include "clock/clock_update.h"
#include "clock/system_clock.h"
#include "platform/platform.h"
#include "run/end_of_run.h"
#include "run/output.h"
#include "run/screens.h"
#include "search/mailer_log.h"
#include "search/working_copy.h"

namespace {

constexpr uint64_t kMinimumFreeKilobytes = 35;

// Help and version come first: a Unix user types them before anything else.
void OfferHelpAndVersion(const Run& run) {
  if (run.args.Count() < 2) return;
  const std::string& first = run.args.typed[1];
  if (first == "--version") {
    SayAlways(std::string(kVersionLabel) + "\n");
    EndRun(0);
  }
  if (IsHelpWord(first)) ShowHelpScreen();
}

void CheckScreenArgument(const Run& run) {
  if (run.args.Count() < 2) return;
  char first = run.args.typed[1].empty() ? '\0' : run.args.typed[1][0];
  if (first == '-' || first == '/' || first == '\\') ShowSyntaxScreen();
}

void CheckFreeMemory() {
  uint64_t kilobytes = PlatformFreeBytes() / 1024;
  if (kilobytes >= kMinimumFreeKilobytes) return;
  SayAlways(Format("Not enough memory to run Merol (7).. %" PRIu64 "\n", kilobytes * 1024));
  EndRun(7);
}

void ReadSwitches(Run& run) {
  ReadSwitchPositions(run.args, run.switches);
  std::vector<LogRequest> logs;
  if (!ReadSwitchValues(run.args, run.switches, run.objects, logs)) {
    Say(run, "Improper command line syntax (6)\n");
    EndRun(6);
  }
  for (const LogRequest& log : logs) OpenActivityLog(run, log.index, log.name);
}

void CheckRemoteGiven(const Run& run) {
  if (run.args.Count() < 2) ShowMissingRemoteScreen();
}

// Under /b the default is binkd's log in place of the DOS names.
void TakeMailerLogArgument(Run& run) {
  if (SecondArgumentIsMailerLog(run.args, run.switches))
    run.mailerLogName = run.args.typed[2];
  else if (run.switches.binkdMode)
    run.mailerLogName = BinkdMailerLog();
}

// /e, /x, /* and /@ shape the search of DOS logs only. Under /b they are
// dropped once argument 2 has been judged, so that no report shows them.
void DropDosSearchSwitches(Run& run) {
  if (!run.switches.binkdMode) return;
  SwitchTable& s = run.switches;
  s.endObject = s.stopObject = s.keyword = s.delimiter = 0;
  const SearchObjects defaults;
  SearchObjects& o = run.objects;
  o.endRaw = o.endSpaced = o.stopRaw = o.stopSpaced = "";
  o.keywordSpaced = defaults.keywordSpaced;
  o.keywordCompact = defaults.keywordCompact;
  o.exchangeDelimiter = defaults.exchangeDelimiter;
}

}  // namespace

void RunMerol(int argc, char** argv) {
  Run run;
  run.args = MakeArguments(argc, argv);
  OfferHelpAndVersion(run);
  CheckScreenArgument(run);
  CheckFreeMemory();
  run.startTime = CurrentTime();
  run.mailerLogName = DiscoverMailerLog();
  ReadSwitches(run);
  ShowBanner(run);
  CheckRemoteGiven(run);
  SetPrimaryObject(run.args, run.objects);
  TakeMailerLogArgument(run);
  DropDosSearchSwitches(run);
  RunMailerLogStage(run);
  Adjustment adjustment = DecideAdjustment(run);
  UpdateClock(run, adjustment);
}
