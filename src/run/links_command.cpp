/*
 * Answers a command line whose first argument is --links with a report on the links found in a
 * mailer log. The arguments become a LinksRequest, and clashing outputs are refused before
 * anything is read. The step history is read next, then the log, whose histories are shifted by
 * those steps before the report and the consensus are computed from them. Standard output is
 * written first, then the files asked for. The run ends with 6 for an improper request, 2 for a
 * failed read or write, 4 for a report without rows and 0 otherwise, unless reading the log sets
 * an ending of its own.
 */
#include "run/links_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/files.h"
#include "base/format.h"
#include "base/step_history.h"
#include "base/system_clock.h"
#include "base/text.h"
#include "clock/last_update.h"
#include "links/links_consensus.h"
#include "links/links_json.h"
#include "links/links_log.h"
#include "links/links_metrics.h"
#include "links/links_report.h"
#include "links/links_svg.h"
#include "links/links_zone.h"
#include "platform/files.h"
#include "platform/system.h"
#include "report/output.h"
#include "search/mailer_log.h"

namespace {

constexpr const char* kUsage =
    "merol --links [mailer-log] [/b] [--json] [--svg FILE] [--metrics FILE] [--max-age=D] [--tolerance=S] "
    "[--min-links=N]";

bool IsBinkdSwitch(const std::string& argument) {
  return EqualsIgnoringCase(argument, "/b") || EqualsIgnoringCase(argument, "-b");
}

// An absolute path such as /var/log/x matches too, which is why ReadLinksRequest also asks whether
// such a file exists before it refuses the argument.
bool LooksLikeSwitch(const std::string& argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

// Found as a run finds it; a run that finds none opens NotFound.Log.
std::string MailerLogOf(const LinksRequest& request) {
  // A named log wins over /b, which then decides only how the log is read, not which one.
  if (request.logNamed) return request.mailerLog;
  if (request.binkd) return BinkdMailerLog();
  std::string found = DiscoverMailerLog();
  return found.empty() ? kNotFoundMailerLog : found;
}

// An output file's name mistyped as the log, or a link to it: writing it
// would destroy the log.
bool IsTheMailerLog(const std::string& outputName, const std::string& logName) {
  platform::FileStatus output, log;
  // Identities are compared, not names, so another spelling of the same path is caught as well. If
  // either status can't be had, as for an output not yet created, the answer is no.
  return platform::StatusOfName(outputName, &output) && platform::StatusOfName(logName, &log) &&
         output.identity == log.identity;
}

bool IsStandardOutput(const std::string& name) { return name == kStandardOutputName; }

// --svg FILE or --svg=FILE: the file name, false when none is given.
bool TakeFileName(const Arguments& args, int& i, const std::string& option, const std::string* inlineValue,
                  std::string& name, std::string& problem) {
  // "--svg=" arrives here as an empty inline value and is refused below; the argument after it is
  // not taken instead.
  if (inlineValue) {
    name = *inlineValue;
  } else if (i + 1 < args.Count()) {
    // Moves the caller's loop index, so the name isn't read again as an argument of its own. It is
    // taken whatever it looks like: "--svg --json" names a file "--json".
    name = args.typed[++i];
  } else {
    name.clear();
  }
  if (!name.empty()) return true;
  problem = Format("merol --links: %s needs a file name; usage: %s (6)\n", option.c_str(), kUsage);
  return false;
}

// The one document standard output carries; two asked for is improper.
bool OneDocumentOnStandardOutput(const LinksRequest& request, std::string& problem) {
  std::vector<std::string> claims;
  if (request.json) claims.push_back("--json");
  if (request.svg && IsStandardOutput(request.svgName)) claims.push_back("--svg -");
  if (request.metrics && IsStandardOutput(request.metricsName)) claims.push_back("--metrics -");
  // With all three claiming it, the message names the first two in the order above.
  if (claims.size() < 2) return true;
  problem = Format("merol --links: %s and %s both write to standard output; usage: %s (6)\n",
                   claims[0].c_str(), claims[1].c_str(), kUsage);
  return false;
}

// Refused before the log is read: the mailer log itself, or the two files
// under one name (the second rename would take the first away).
bool FilesApart(const LinksRequest& request, const std::string& logName, std::string& problem) {
  struct Named {
    bool asked;
    const char* option;
    const std::string& name;
  } outputs[] = {{request.svg, "--svg", request.svgName},
                 {request.metrics, "--metrics", request.metricsName}};
  for (const Named& output : outputs) {
    if (!output.asked || IsStandardOutput(output.name) || !IsTheMailerLog(output.name, logName)) continue;
    problem = Format("merol --links: %s %s is the mailer log; usage: %s (6)\n", output.option,
                     output.name.c_str(), kUsage);
    return false;
  }
  // Both on standard output can't reach this point: OneDocumentOnStandardOutput has refused it
  // already.
  if (request.svg && request.metrics && request.svgName == request.metricsName &&
      !IsStandardOutput(request.svgName)) {
    problem = Format("merol --links: --svg and --metrics both name %s; usage: %s (6)\n",
                     request.svgName.c_str(), kUsage);
    return false;
  }
  return true;
}

// The table, or the one document asked for on standard output in its place.
std::string StandardOutputText(const LinksRequest& request, const LinksLogRead& log,
                               const LinksReport& report, const Consensus& consensus,
                               const std::string& logName) {
  // At most one of these three conditions holds, so their order decides nothing. An --svg or
  // --metrics that names a real file leaves the table on standard output.
  if (request.json) return LinksJson(log.histories, report, {logName, request.binkd}, consensus);
  if (request.svg && IsStandardOutput(request.svgName)) return LinksSvg(log.histories, report);
  if (request.metrics && IsStandardOutput(request.metricsName)) return LinksMetrics(report, consensus);
  std::string text = FormatLinksReport(report) + WithoutReadingText(log.histories);
  if (request.binkd) text += LinksZoneText(report, CheckBinkdZone(log.ending), logName);
  if (consensus.links.empty()) return text;
  return text + "\n" + ConsensusTable(consensus) + "\n" + ConsensusLine(consensus);
}

// What --consensus would rest on now: our clock, the options given, and
// where there is no step history lastclok.fil, where it can be read (the
// report goes on without it).
ConsensusBasis BasisNow(const LinksRequest& request, const StepHistory& steps) {
  ConsensusBasis basis;
  basis.now = CurrentTime();
  basis.options = request.options;
  LastUpdate last;
  FileStep step;
  std::string reason;
  // The record is loaded only when the history holds no steps. A failed load leaves basis.record
  // as it was, and its step and reason are dropped.
  if (steps.steps.empty() && LoadLastUpdate(last, &step, &reason) && last.exists) basis.record = last.value;
  return basis;
}

// Standard output that a closed pipe or a full disk refused.
bool StandardOutputWritten() {
  // The flush alone isn't enough: an earlier write may have failed and left nothing to flush, and
  // only ferror still remembers that.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  // Saved at once, because StderrEvenIfQuiet flushes and writes, and either may change errno.
  int error = errno;
  StderrEvenIfQuiet("Can't write standard output.. (2)\n");
  StderrEvenIfQuiet(Format("merol: can't write standard output: %s\n", platform::ErrorText(error)));
  return false;
}

// False after telling the failure.
bool WriteOutputFile(const std::string& name, const std::string& text) {
  std::string reason;
  if (WriteByRename(name, text, &reason)) return true;
  StderrEvenIfQuiet(Format("Can't write %s.. (2)\n", name.c_str()));
  StderrEvenIfQuiet(Format("merol: can't write %s: %s\n", name.c_str(), reason.c_str()));
  return false;
}

// The steps Merol made here, that the offsets read before them are
// shifted by; told as a run tells it where the history cannot be read.
bool ReadStepsForLinks(StepHistory& steps) {
  std::string reason;
  HistoryRead read = ReadStepHistory(steps, &reason);
  if (read == HistoryRead::kRead) return true;
  const char* verb = read == HistoryRead::kCannotOpen ? "open" : "read";
  StderrEvenIfQuiet(Format("Can't %s %s.. (2)\n", verb, kStepHistoryFile));
  StderrEvenIfQuiet(Format("merol: can't %s %s: %s\n", verb, kStepHistoryFile, reason.c_str()));
  return false;
}

}  // namespace

// Reads the arguments from left to right. On false, problem holds the whole line for standard
// error and request may be half filled.
bool ReadLinksRequest(const Arguments& args, LinksRequest& request, std::string& problem) {
  // Starts behind the program name and --links itself.
  for (int i = 2; i < args.Count(); ++i) {
    const std::string& argument = args.typed[i];
    // Only a "--" argument is split at its first "=", so a log named a=b.log stays whole.
    size_t equals = StartsWith(argument, "--") ? argument.find('=') : std::string::npos;
    std::string option = argument.substr(0, equals);
    std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
    // Null means no "=" was typed, while "--json=" gives an empty value, which still counts as one
    // and is refused.
    const std::string* inlineValue = equals == std::string::npos ? nullptr : &value;
    std::string longProblem;
    LongOptionRead read = ReadLongOption(argument, true, request.options, longProblem);
    // The cut below drops the 7 characters of "merol: " and the closing newline, 8 in all. It
    // relies on each such message having both; substr throws on a text shorter than 7.
    if (read == LongOptionRead::kImproper) {
      // "merol: --max-age wants ...\n", as --links words it
      problem = Format("merol --links: %s; usage: %s (6)\n",
                       longProblem.substr(7, longProblem.size() - 8).c_str(), kUsage);
      return false;
    }
    if (read == LongOptionRead::kRead) {
      continue;
    } else if (IsBinkdSwitch(argument)) {
      request.binkd = true;
    } else if (option == "--json") {
      if (inlineValue) {
        problem = Format("merol --links: --json takes no value; usage: %s (6)\n", kUsage);
        return false;
      }
      request.json = true;
    } else if (option == "--svg") {
      if (!TakeFileName(args, i, option, inlineValue, request.svgName, problem)) return false;
      request.svg = true;
    } else if (option == "--metrics") {
      if (!TakeFileName(args, i, option, inlineValue, request.metricsName, problem)) return false;
      request.metrics = true;
    } else if (LooksLikeSwitch(argument) &&
               !platform::NamesExistingFile(argument)) {  // as for a run's argument 2
      problem = Format("merol --links: %s is no switch of --links, nor a file; usage: %s (6)\n",
                       argument.c_str(), kUsage);
      return false;
    } else if (request.logNamed) {
      problem = Format("merol --links: %s is a second mailer log; usage: %s (6)\n", argument.c_str(), kUsage);
      return false;
    } else {
      // The flag, not an empty mailerLog, tells that a name was given. Whether the file exists
      // isn't asked here.
      request.logNamed = true;
      request.mailerLog = argument;
    }
  }
  // Checked after the loop, so a clash is found in whatever order the options came.
  return OneDocumentOnStandardOutput(request, problem);
}

RunEnd OfferLinksReport(const Arguments& args) {
  // No ending is returned for any other command line, so the caller can carry on with it.
  if (args.Count() < 2 || args.typed[1] != "--links") return std::nullopt;
  LinksRequest request;
  std::string problem;
  if (!ReadLinksRequest(args, request, problem)) {
    StderrEvenIfQuiet(problem);
    return 6;
  }
  std::string name = MailerLogOf(request);
  if (!FilesApart(request, name, problem)) {
    StderrEvenIfQuiet(problem);
    return 6;
  }
  StepHistory steps;
  // Comes before the log, since ReadLinksLog is given the steps.
  if (!ReadStepsForLinks(steps)) return 2;
  LinksLogRead log = ReadLinksLog(name, request.binkd, steps);
  if (log.end) return log.end;
  // Has to come before the report and the consensus, as both are computed from these histories.
  ShiftByTheSteps(log.histories, steps, log.text);
  LinksReport report = ComputeLinksReport(log.histories);
  Consensus consensus = ChooseConsensus(log.histories, BasisNow(request, steps));
  // Done before the first output, so that the table, JSON and metrics all show the same consensus.
  if (request.binkd) RefuseWhereZonesDiffer(consensus, log.ending, name);
  StdoutEvenIfQuiet(StandardOutputText(request, log, report, consensus, name));
  bool written = StandardOutputWritten();
  // The write stands left of the &&, so the file is still written after standard output failed;
  // the other way round it would be skipped. The same holds for the metrics below.
  if (request.svg && !IsStandardOutput(request.svgName))
    written = WriteOutputFile(request.svgName, LinksSvg(log.histories, report)) && written;
  if (request.metrics && !IsStandardOutput(request.metricsName))
    written = WriteOutputFile(request.metricsName, LinksMetrics(report, consensus)) && written;
  // A failed write outranks an empty report: with both, the run ends with 2, not 4.
  if (!written) return 2;
  return report.rows.empty() ? 4 : 0;
}
