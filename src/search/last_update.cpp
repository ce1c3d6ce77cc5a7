/*
 * Keeps one number as decimal text in kLastUpdateFile. The reader takes at most one line piece of
 * the file and parses it. The writer fills a temporary file, flushes it and only then renames it
 * over the old one, so a failure before the rename leaves the old record whole.
 */
#include "search/last_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/numbers.h"
#include "search/session_scan.h"

LastUpdate ReadLastUpdate() {
  LastUpdate record;
  std::FILE* file = std::fopen(kLastUpdateFile, "r");
  if (!file) return record;
  record.opened = true;
  for (int c; record.firstLine.size() < kLinePieceChars && (c = std::getc(file)) != EOF;) {
    record.firstLine += static_cast<char>(c);
    if (c == '\n') break;
  }
  // Text cut short by a read error could pass for a smaller number, so none of it is kept.
  if (std::ferror(file)) record.firstLine.clear();
  std::fclose(file);
  record.value = ReadDecimal(record.firstLine);
  return record;
}

namespace {

// umask tells the mask only by replacing it, hence the second call.
mode_t ModeOfNewFile() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool WriteLastUpdate(int32_t them, std::string* reason) {
  char temporary[] = "lastclok.fil.XXXXXX";
  int fd = mkstemp(temporary);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  char digits[16];
  int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(them));
  bool ok = fchmod(fd, ModeOfNewFile()) == 0 && WriteAll(fd, digits, static_cast<size_t>(length)) &&
            fsync(fd) == 0;
  // Saved here because close and unlink may change errno.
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
  return ok;
}
