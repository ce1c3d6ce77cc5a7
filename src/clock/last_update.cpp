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

LastUpdate ReadLastUpdate(const Output& out) {
  std::FILE* file = std::fopen(kLastUpdateFile, "r");
  if (!file) return LastUpdate();
  char head[kLinePieceChars];
  size_t size = std::fread(head, 1, sizeof head, file);
  if (std::ferror(file)) size = 0;
  std::fclose(file);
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
