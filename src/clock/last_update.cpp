#include "clock/last_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/files.h"
#include "base/format.h"
#include "base/numbers.h"
#include "base/text.h"
#include "platform/ending_signals.h"
#include "report/activity_log.h"

LastUpdate ParseLastUpdate(std::string_view contents) {
  LastUpdate record;
  contents = contents.substr(0, kLinePieceChars);
  size_t newline = contents.find('\n');
  if (newline != std::string_view::npos) contents = contents.substr(0, newline + 1);
  record.firstLine = std::string(contents);
  record.value = ReadDecimal(record.firstLine);
  return record;
}

namespace {

LastUpdate FailRecord(const Output& out, FileStep step, const char* verb, const std::string& reason) {
  LastUpdate failed;
  failed.end = FailOnFile(out, step, kLastUpdateFile);
  Tell(Format("merol: can't %s %s: %s\n", verb, kLastUpdateFile, reason.c_str()));
  return failed;
}

}  // namespace

// Never through a link: whoever can write the directory could point one at
// a file of root's and read its first line in the activity log.
LastUpdate ReadLastUpdate(const Output& out) {
  OpenedFile file = OpenRegularFile(kLastUpdateFile, LinkRule::kNeverFollow);
  if (file.missing) return LastUpdate();
  if (file.fd < 0) return FailRecord(out, FileStep::kOpen, "open", file.reason);
  char head[kLinePieceChars];
  size_t size = 0;
  ssize_t count = 1;
  while (size < sizeof head && count > 0) {
    count = ReadSome(file.fd, head + size, sizeof head - size);
    if (count > 0) size += static_cast<size_t>(count);
  }
  int error = errno;
  close(file.fd);
  if (count < 0) return FailRecord(out, FileStep::kRead, "read", std::strerror(error));
  LastUpdate last = ParseLastUpdate(std::string_view(head, size));
  Record(out, Format("# lastclok from GMT %s\n", last.firstLine.c_str()));
  return last;
}

namespace {

mode_t ModeOfNewFile() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteLastUpdate(int32_t them, std::string* reason) {
  char temporary[] = "lastclok.fil.XXXXXX";
  int fd = mkstemp(temporary);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  int signalSlot = RemoveOnEndingSignal(temporary);
  char digits[16];
  int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(them));
  bool ok = fchmod(fd, ModeOfNewFile()) == 0 && WriteAll(fd, digits, static_cast<size_t>(length)) &&
            fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temporary, kLastUpdateFile) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary);
    *reason = std::strerror(error);
  }
  ForgetOnEndingSignal(signalSlot);
  return ok;
}
