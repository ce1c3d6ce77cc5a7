#include "run/links_command.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/files.h"
#include "base/format.h"
#include "base/text.h"
#include "links/links_log.h"
#include "links/links_report.h"
#include "links/links_svg.h"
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

bool WriteSvg(const std::string& name, const std::string& svg) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool written = WriteAll(fd, svg.data(), svg.size());
  return close(fd) == 0 && written;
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
  LinksLogRead log = ReadLinksLog(name, request.binkd);
  if (log.end) return log.end;
  LinksReport report = ComputeLinksReport(log.histories);
  SayAlways(FormatLinksReport(report) + WithoutReadingText(log.histories));
  if (request.svg && !WriteSvg(request.svgName, LinksSvg(log.histories, report))) {
    Warn(Output{}, Format("Can't write %s.. (2)\n", request.svgName.c_str()));
    return 2;
  }
  return report.rows.empty() ? 4 : 0;
}
