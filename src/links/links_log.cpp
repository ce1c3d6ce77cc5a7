#include "links/links_log.h"

#include <algorithm>
#include <cstdint>

#include "base/files.h"
#include "base/format.h"
#include "base/text_translation.h"
#include "links/links_scan.h"
#include "links/read_ahead.h"
#include "report/output.h"

namespace {

int Fail(const std::string& message) {
  StderrEvenIfQuiet(message);
  return 2;
}

// The time of change goes with the bytes read only where the log stood
// still while it was read: a mailer writing on meanwhile tells nothing.
LogEnding EndingOfBinkdLog(platform::FileHandle file, const platform::FileStatus& before,
                           uint64_t bytesRead) {
  platform::FileStatus after;
  if (!platform::StatusOfFile(file, &after) || after.size != before.size ||
      after.identity != before.identity || after.modifiedSeconds != before.modifiedSeconds ||
      after.modifiedNanoseconds != before.modifiedNanoseconds ||
      static_cast<uint64_t>(before.size) != bytesRead)
    return {};
  return ReadLogEnding(file, bytesRead, before.modifiedSeconds);
}

}  // namespace

LinksLogRead ReadLinksLog(const std::string& name, bool binkd, const StepHistory& steps) {
  LinksLogRead result;
  platform::OpenedFile log = platform::OpenRegularFile(name, platform::LinkRule::kFollowUnlessPlanted);
  if (!log.file.IsOpen()) {
    result.end = Fail(Format("Can't open %s.. (2)\n", name.c_str()));
    if (!log.missing)
      StderrEvenIfQuiet(Format("merol: can't open %s: %s\n", name.c_str(), log.reason.c_str()));
    return result;
  }
  platform::FileHandle file = log.file;
  platform::FileStatus before;
  bool known = platform::StatusOfFile(file, &before);
  LinksScan scan = StartLinksScan(binkd);
  scan.logName = name;
  AskForStepPrints(steps, scan.text);
  // binkd writes no year: dated as a run dates the log.
  if (binkd) DateBinkdPrefixes(scan.binkdLog.run, DatingMomentOfLog(file));
  // A later pass reads what the first one read: a mailer writing on meanwhile
  // changes nothing.
  uint64_t limit = UINT64_MAX;
  for (int passes = 1;; ++passes) {
    PassRead pass = ReadPassAhead(file, limit, scan);
    if (pass.failed) {
      result.end = Fail(Format("Can't read %s.. (2)\n", name.c_str()));
      break;
    }
    // As a run tells it, once.
    std::string note = EndMarkNote(name, pass.translation, static_cast<uint64_t>(before.size));
    if (passes == 1 && known && !note.empty()) StderrEvenIfQuiet(note);
    if (!EndLinksPass(scan)) {
      if (binkd && known) result.ending = EndingOfBinkdLog(file, before, pass.bytes);
      break;
    }
    limit = pass.bytes;
    // A pipe cannot be read twice.
    if (!platform::Rewind(file)) {
      result.end = Fail(Format("Can't read %s.. (2)\n", name.c_str()));
      break;
    }
  }
  platform::CloseFile(file);
  if (result.end) return result;
  // A remote is an address a run finds a session with.
  result.histories = std::move(scan.histories);
  result.histories.erase(std::remove_if(result.histories.begin(), result.histories.end(),
                                        [](const LinkHistory& h) { return h.sessionCount == 0; }),
                         result.histories.end());
  result.text = std::move(scan.text);
  return result;
}
