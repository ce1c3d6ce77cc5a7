// The links scan over an arbitrary mailer log, DOS or binkd, fed whole and
// in arbitrary blocks, against a run's own scan for each remote it lists:
// the same sessions, and the same reading as the one the run would take.
//
// Input: a flags byte (bit 0 /b), 8 bytes that choose the block split, then
// the mailer log as translated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "base/records.h"
#include "links/fido_address.h"
#include "links/links_scan.h"
#include "search/scan_targets.h"
#include "search/session_scan.h"
#include "support/fuzz.h"
#include "support/links_summary.h"

namespace {

LinksScan ScanLinks(std::string_view log, bool binkd, uint64_t split) {
  LinksScan scan = DatedLinksScan(binkd);
  do {
    uint64_t state = split;
    for (size_t at = 0; at < log.size();) {
      uint64_t pick = NextRandom(state);
      size_t length = split == 0
                          ? log.size()
                          : std::min<size_t>(pick % 8 == 0 ? pick % 3000 : pick % 300, log.size() - at);
      ScanLinksBlock(scan, log.substr(at, length));
      at += length;
      FUZZ_CHECK(scan.second.pieces.pending.size() < kLinePieceChars);
      FUZZ_CHECK(scan.first.carry.size() <= 2 * kTokenCharsMax + 2);
    }
  } while (EndLinksPass(scan));
  return scan;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseDaylightSavingZone();
  return 0;
}

static int FuzzOne(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  bool binkd = (data[0] & 1) != 0;
  uint64_t split;
  std::memcpy(&split, data + 1, 8);
  std::string_view log(reinterpret_cast<const char*>(data + 9), size - 9);

  LinksScan whole = ScanLinks(log, binkd, 0);
  for (const LinkHistory& history : whole.histories) {
    FUZZ_CHECK(ParseFidoAddress(history.remote.text).has_value());
    FUZZ_CHECK(history.remote.text.find('@') == std::string::npos || !binkd);
    FUZZ_CHECK(history.readingCount <= history.sessionCount);
    ScanOutcome run = RunScan(log, history.remote.text, binkd);
    FUZZ_CHECK(history.sessionCount == run.sessionCount);
    FUZZ_CHECK((history.readingCount > 0) == run.readingFound);
    if (!run.readingFound) continue;
    LinkReading taken = LinkReadingOf(run.reading);
    FUZZ_CHECK(history.last.ours == taken.ours && history.last.offset == taken.offset);
  }

  LinksScan blocks = ScanLinks(log, binkd, split | 1);
  FUZZ_CHECK(blocks.histories.size() == whole.histories.size());
  for (size_t i = 0; i < whole.histories.size(); ++i) {
    const LinkHistory &a = whole.histories[i], &b = blocks.histories[i];
    FUZZ_CHECK(a.remote.text == b.remote.text && a.sessionCount == b.sessionCount &&
               a.readingCount == b.readingCount);
    FUZZ_CHECK(a.readingCount == 0 || (a.last.ours == b.last.ours && a.last.offset == b.last.offset));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzOne(data, size); }
