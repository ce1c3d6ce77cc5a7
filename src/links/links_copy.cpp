/*
 * Copies the mailer log and scans its links in the same go. The copying hands its blocks to the
 * scan through a sink, so the first pass runs while the copy is made; further passes read the
 * copy, not the log. Histories and text are handed over only after the copy has been read and
 * closed without an error.
 */
#include "links/links_copy.h"

#include <cerrno>

#include "base/format.h"
#include "links/links_scan.h"
#include "links/read_ahead.h"
#include "platform/files.h"
#include "platform/system.h"
#include "report/activity_log.h"
#include "search/mailer_log.h"
#include "search/scan_targets.h"

namespace {

// The sink carries its target as a bare pointer, which must point to a LinksScan that outlives the
// copying.
void ScanOfLinks(void* scan, std::string_view block) {
  ScanLinksBlock(*static_cast<LinksScan*>(scan), block);
}

RunEnd FailReadingCopy(const MailerLogCopy& copy, int error, Output& out) {
  StderrAndSystemLog(Format("merol: can't read %s: %s\n", copy.name.c_str(), platform::ErrorText(error)));
  return FailOnFile(out, FileStep::kRead, copy.name);
}

// The passes after the first, over the copy as it was made.
RunEnd ReadCopyAgain(MailerLogCopy& copy, LinksScan& scan, Output& out) {
  // EndLinksPass also closes the last pass, so it is called once more than this loop reads.
  while (EndLinksPass(scan)) {
    if (!platform::Rewind(copy.reading)) return FailReadingCopy(copy, errno, out);
    PassRead pass = ReadPassAhead(copy.reading, UINT64_MAX, scan);
    if (pass.failed) return FailReadingCopy(copy, errno, out);
  }
  return std::nullopt;
}

}  // namespace

LinksLogRead CopyAndReadLinks(MailerLogCopy& copy, const CommandLine& line, const StepHistory& steps,
                              Output& out) {
  LinksLogRead result;
  LinksScan scan = StartLinksScan(ScanTargetsOf(line.switches, line.objects));
  scan.logName = line.mailerLogName.empty() ? kNotFoundMailerLog : line.mailerLogName;
  // Asked for before copying, since the first pass already runs during it.
  AskForStepPrints(steps, scan.text);
  BlockSink sink{ScanOfLinks, &scan};
  if ((result.end = CopyMailerLog(copy, line, sink, scan.binkdLog.run, out))) return result;
  // Known only once the copying is done, and set before EndLinksPass first looks at the scan.
  scan.lastLineUnfinished = copy.lastLineUnfinished;
  result.end = ReadBackCopy(copy, sink, out);
  if (!result.end) result.end = ReadCopyAgain(copy, scan, out);
  if (result.end) {
    platform::CloseFile(copy.reading);
    return result;
  }
  if ((result.end = CloseWorkingCopy(copy, out))) return result;
  result.histories = std::move(scan.histories);
  result.text = std::move(scan.text);
  result.ending = copy.ending;
  return result;
}
