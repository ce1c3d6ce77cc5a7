#include "run/links_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/files.h"
#include "base/format.h"
#include "base/text.h"
#include "links/links_log.h"
#include "links/links_report.h"
#include "links/links_svg.h"
#include "platform/ending_signals.h"
#include "report/output.h"
#include "search/mailer_log.h"

namespace {

constexpr const char* kUsage = "merol --links [mailer-log] [/b] [--svg FILE]";

bool IsBinkdSwitch(const std::string& argument) {
  return EqualsIgnoringCase(argument, "/b") || EqualsIgnoringCase(argument, "-b");
}

bool LooksLikeSwitch(const std::string& argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

// Found as a run finds it; a run that finds none opens NotFound.Log.
std::string MailerLogOf(const LinksRequest& request) {
  if (request.logNamed) return request.mailerLog;
  if (request.binkd) return BinkdMailerLog();
  std::string found = DiscoverMailerLog();
  return found.empty() ? kNotFoundMailerLog : found;
}

// The sysop's --svg name mistyped as the log, or a link to it: writing it
// would destroy the log.
bool IsTheMailerLog(const std::string& svgName, const std::string& logName) {
  struct stat svg, log;
  return stat(svgName.c_str(), &svg) == 0 && stat(logName.c_str(), &log) == 0 && svg.st_dev == log.st_dev &&
         svg.st_ino == log.st_ino;
}

// Written beside it and renamed over it: a full disk leaves the old
// picture whole, and a link planted under the name is replaced, not
// followed. False with the system's reason.
bool WriteSvg(const std::string& name, const std::string& svg, std::string& reason) {
  std::string temporary = name + ".XXXXXX";
  sigset_t previous = HoldEndingSignals();
  int fd = mkstemp(&temporary[0]);
  int error = errno;
  int signalSlot = fd >= 0 ? RemoveOnEndingSignal(temporary) : -1;
  RestoreSignalMask(previous);
  if (fd < 0) {
    reason = std::strerror(error);
    return false;
  }
  bool ok = fchmod(fd, PermissionsOfNewFile()) == 0 && WriteAll(fd, svg.data(), svg.size()) && fsync(fd) == 0;
  error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temporary.c_str(), name.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    reason = std::strerror(error);
  }
  ForgetOnEndingSignal(signalSlot);
  return ok;
}

}  // namespace

bool ReadLinksRequest(const Arguments& args, LinksRequest& request, std::string& problem) {
  for (int i = 2; i < args.Count(); ++i) {
    const std::string& argument = args.typed[i];
    if (IsBinkdSwitch(argument)) {
      request.binkd = true;
    } else if (argument == "--svg") {
      if (i + 1 == args.Count()) {
        problem = Format("merol --links: --svg needs a file name; usage: %s (6)\n", kUsage);
        return false;
      }
      request.svg = true;
      request.svgName = args.typed[++i];
    } else if (LooksLikeSwitch(argument) && !NamesExistingFile(argument)) {  // as for a run's argument 2
      problem = Format("merol --links: %s is no switch of --links, nor a file; usage: %s (6)\n", argument.c_str(),
                       kUsage);
      return false;
    } else if (request.logNamed) {
      problem = Format("merol --links: %s is a second mailer log; usage: %s (6)\n", argument.c_str(), kUsage);
      return false;
    } else {
      request.logNamed = true;
      request.mailerLog = argument;
    }
  }
  return true;
}

RunEnd OfferLinksReport(const Arguments& args) {
  if (args.Count() < 2 || args.typed[1] != "--links") return std::nullopt;
  LinksRequest request;
  std::string problem;
  if (!ReadLinksRequest(args, request, problem)) {
    Warn(Output{}, problem);
    return 6;
  }
  std::string name = MailerLogOf(request);
  if (request.svg && IsTheMailerLog(request.svgName, name)) {
    Warn(Output{}, Format("merol --links: --svg %s is the mailer log; usage: %s (6)\n",
                          request.svgName.c_str(), kUsage));
    return 6;
  }
  LinksLogRead log = ReadLinksLog(name, request.binkd);
  if (log.end) return log.end;
  LinksReport report = ComputeLinksReport(log.histories);
  SayAlways(FormatLinksReport(report) + WithoutReadingText(log.histories));
  std::string reason;
  if (request.svg && !WriteSvg(request.svgName, LinksSvg(log.histories, report), reason)) {
    Warn(Output{}, Format("Can't write %s.. (2)\n", request.svgName.c_str()));
    Tell(Format("merol: can't write %s: %s\n", request.svgName.c_str(), reason.c_str()));
    return 2;
  }
  return report.rows.empty() ? 4 : 0;
}
