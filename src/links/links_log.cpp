#include "links/links_log.h"

#include <cstdint>

#include "base/files.h"
#include "base/format.h"
#include "links/links_scan.h"
#include "links/read_ahead.h"
#include "report/output.h"

namespace {

int Fail(const std::string& message) {
  Warn(Output{}, message);
  return 2;
}

}  // namespace

LinksLogRead ReadLinksLog(const std::string& name, bool binkd) {
  LinksLogRead result;
  OpenedFile log = OpenRegularFile(name, LinkRule::kFollowUnlessPlanted);
  if (!log.file.IsOpen()) {
    result.end = Fail(Format("Can't open %s.. (2)\n", name.c_str()));
    if (!log.missing) Tell(Format("merol: can't open %s: %s\n", name.c_str(), log.reason.c_str()));
    return result;
  }
  FileHandle file = log.file;
  LinksScan scan = StartLinksScan(binkd);
  scan.logName = name;
  // A later pass reads what the first one read: a mailer writing on meanwhile
  // changes nothing.
  uint64_t limit = UINT64_MAX;
  for (;;) {
    PassRead pass = ReadPassAhead(file, limit, scan);
    if (pass.failed) {
      result.end = Fail(Format("Can't read %s.. (2)\n", name.c_str()));
      break;
    }
    if (!EndLinksPass(scan)) break;
    limit = pass.bytes;
    // A pipe cannot be read twice.
    if (!Rewind(file)) {
      result.end = Fail(Format("Can't read %s.. (2)\n", name.c_str()));
      break;
    }
  }
  CloseFile(file);
  if (!result.end) result.histories = std::move(scan.histories);
  return result;
}
