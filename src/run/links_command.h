// merol --links [mailer-log] [/b] [--json] [--svg FILE] [--metrics FILE]
// [--max-age=D] [--tolerance=S] [--min-links=N]:
// which remote to trust. For every remote of the mailer log, the readings a
// run naming it would take, how its clock stands against ours and against
// the others', and the remote to name; as a table, a JSON document, a
// picture or a scraper's metrics; and the links --consensus would take
// now. Only reads the log, the step history and lastclok.fil: no working
// copy, no clock set, no activity log.
#pragma once

#include <string>

#include "base/ending.h"
#include "run/switches.h"

struct LinksRequest {
  std::string mailerLog;
  bool logNamed = false;
  bool binkd = false;  // /b
  bool json = false;   // the JSON document in place of the table
  std::string svgName;
  bool svg = false;
  std::string metricsName;
  bool metrics = false;
  LongOptions options;  // --max-age, --tolerance, --min-links: of the selection shown
};

// A file name that stands for standard output: the document goes there in
// place of the table.
constexpr const char* kStandardOutputName = "-";

// The arguments behind --links. False for an improper command line, with
// the one-line reason in `problem`.
bool ReadLinksRequest(const Arguments& args, LinksRequest& request, std::string& problem);

// Recognised before everything else, like --help: nothing when the first
// argument is not --links; otherwise the report's errorlevel (0 printed, 4
// no reading in the log, 2 the log or the picture failed, 6 improper).
RunEnd OfferLinksReport(const Arguments& args);
