#include "links/links_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "base/files.h"
#include "base/format.h"
#include "links/links_scan.h"
#include "report/output.h"
#include "search/block_copy.h"

namespace {

int Fail(const char* message, const std::string& name) {
  Warn(Output{}, Format(message, name.c_str()));
  return 2;
}

// One pass from the log's start, no further than `limit` bytes. Returns
// false on a read error.
bool ReadPass(int fd, uint64_t limit, std::vector<char>& buffer, LinksScan& scan, uint64_t& bytesRead) {
  bytesRead = 0;
  bool endMarkSeen = false;
  while (!endMarkSeen && bytesRead < limit) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), limit - bytesRead));
    ssize_t count = ReadSome(fd, buffer.data(), want);
    if (count < 0) return false;
    if (count == 0) break;
    bytesRead += static_cast<uint64_t>(count);
    size_t size = TranslateText(buffer.data(), static_cast<size_t>(count), &endMarkSeen);
    ScanLinksBlock(scan, std::string_view(buffer.data(), size));
  }
  return true;
}

}  // namespace

LinksLogRead ReadLinksLog(const std::string& name, bool binkd) {
  LinksLogRead result;
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.end = Fail("Can't open %s.. (2)\n", name);
    return result;
  }
  std::vector<char> buffer(kLinksBlockBytes);
  LinksScan scan = StartLinksScan(binkd);
  // A later pass reads what the first one read: a mailer writing on meanwhile
  // changes nothing.
  uint64_t limit = UINT64_MAX, bytesRead = 0;
  for (;;) {
    if (!ReadPass(fd, limit, buffer, scan, bytesRead)) {
      result.end = Fail("Can't read %s.. (2)\n", name);
      break;
    }
    if (!EndLinksPass(scan)) break;
    limit = bytesRead;
    // A pipe cannot be read twice.
    if (lseek(fd, 0, SEEK_SET) != 0) {
      result.end = Fail("Can't read %s.. (2)\n", name);
      break;
    }
  }
  close(fd);
  if (!result.end) result.histories = std::move(scan.histories);
  return result;
}
