#include "links/links_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The time of change goes with the bytes read only where the log stood
// still while it was read: a mailer writing on meanwhile tells nothing.
LogEnding EndingOfBinkdLog(int fd, const struct stat& before, uint64_t bytesRead) {
  struct stat after;
  if (fstat(fd, &after) != 0 || after.st_size != before.st_size || after.st_ino != before.st_ino ||
      after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
      static_cast<uint64_t>(before.st_size) != bytesRead)
    return {};
  return ReadLogEnding(fd, bytesRead, before.st_mtim.tv_sec);
}

}  // namespace

LinksLogRead ReadLinksLog(const std::string& name, bool binkd) {
  LinksLogRead result;
  OpenedFile log = OpenRegularFile(name, LinkRule::kFollowUnlessPlanted);
  if (log.fd < 0) {
    result.end = Fail(Format("Can't open %s.. (2)\n", name.c_str()));
    if (!log.missing) Tell(Format("merol: can't open %s: %s\n", name.c_str(), log.reason.c_str()));
    return result;
  }
  int fd = log.fd;
  struct stat before;
  bool known = fstat(fd, &before) == 0;
  LinksScan scan = StartLinksScan(binkd);
  scan.logName = name;
  // A later pass reads what the first one read: a mailer writing on meanwhile
  // changes nothing.
  uint64_t limit = UINT64_MAX;
  for (;;) {
    PassRead pass = ReadPassAhead(fd, limit, scan);
    if (pass.failed) {
      result.end = Fail(Format("Can't read %s.. (2)\n", name.c_str()));
      break;
    }
    if (!EndLinksPass(scan)) {
      if (binkd && known) result.ending = EndingOfBinkdLog(fd, before, pass.bytes);
      break;
    }
    limit = pass.bytes;
    // A pipe cannot be read twice.
    if (lseek(fd, 0, SEEK_SET) != 0) {
      result.end = Fail(Format("Can't read %s.. (2)\n", name.c_str()));
      break;
    }
  }
  close(fd);
  if (!result.end) result.histories = std::move(scan.histories);
  return result;
}
