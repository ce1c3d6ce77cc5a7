// The session scan over an arbitrary working copy with arbitrary search
// objects, end and stop objects, keyword, delimiter and offsets, fed whole
// and in arbitrary blocks, against a line-by-line reading of the rules.
//
// Input: a flags byte (bit 0 /o, bit 1 /e, bit 2 /x, bit 3 /b), /a and /s as 4 bytes
// each, 8 bytes that choose the block split, then the primary, secondary,
// end and stop objects, the keyword and the delimiter as typed, each ended
// by a byte 01, then the working copy.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "search/exchange_line.h"
#include "search/scan_targets.h"
#include "search/session_scan.h"

namespace {

bool Contains(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

struct Result {
  uint64_t lineCount = 0, sessionCount = 0;
  bool inSession = false, exchangeFound = false;
  std::string matchedObject;
  ExchangeReading reading;
};

bool operator==(const Result& a, const Result& b) {
  return a.lineCount == b.lineCount && a.sessionCount == b.sessionCount && a.inSession == b.inSession &&
         a.exchangeFound == b.exchangeFound && a.matchedObject == b.matchedObject &&
         a.reading.ours == b.reading.ours && a.reading.them == b.reading.them &&
         a.reading.difference == b.reading.difference && a.reading.direction == b.reading.direction &&
         a.reading.text == b.reading.text;
}

Result Of(const SessionScan& scan) {
  const ScanOutcome& o = scan.outcome;
  const DosScan* dos = std::get_if<DosScan>(&scan.scan);
  return {o.lineCount, o.sessionCount, dos && dos->inSession, o.readingFound, o.matchedObject, o.reading};
}

// How far a scan has come between blocks, and what it carries over.
struct Progress {
  uint64_t lines = 0, sessions = 0;
  bool pendingFits = true;
};
Progress ProgressOf(const DosScan& scan) {
  return {scan.found.lineCount, scan.found.sessionCount, scan.pieces.pending.size() < kLinePieceChars};
}
Progress ProgressOf(const BinkdScan& scan) {
  return {scan.lineCount, scan.sessionCount, scan.pending.size() <= kBinkdLineChars};
}
Progress ProgressOf(const SessionScan& scan) {
  return std::visit([](const auto& kind) { return ProgressOf(kind); }, scan.scan);
}

// The rules read one line piece at a time, with no fast path.
Result Reference(std::string_view text, const SearchObjects& o, const SwitchTable& s) {
  Result r;
  bool lastComplete = true;
  while (!text.empty()) {
    size_t limit = std::min(text.size(), kLinePieceChars);
    size_t newline = text.substr(0, limit).find('\n');
    size_t length = newline != std::string_view::npos ? newline + 1 : limit;
    std::string_view line = text.substr(0, length);
    lastComplete = newline != std::string_view::npos || length == kLinePieceChars;
    text.remove_prefix(length);
    if (r.sessionCount == 0) ++r.lineCount;
    if (r.inSession) {
      bool ends = (s.stopObject && (Contains(line, o.stopSpaced) || Contains(line, o.stopRaw))) ||
                  (s.endObject && (Contains(line, o.endSpaced) || Contains(line, o.endRaw))) ||
                  Contains(line, " BINK Ring\n") || Contains(line, " BINK Dialing ") ||
                  (Contains(line, "  RING\n") && line.size() < 18) || Contains(line, "  Calling ");
      if (ends) {
        r.inSession = false;
      } else if (Contains(line, o.keywordSpaced) &&
                 ReadExchangeText(ExchangeText(line, o.keywordSpaced), o.exchangeDelimiter, s.addSeconds,
                                  s.subtractSeconds, r.reading)) {
        r.exchangeFound = true;
      }
    } else if (Contains(line, o.primarySpaced) || Contains(line, o.primaryRaw) ||
               (s.secondaryObject && (Contains(line, o.secondarySpaced) || Contains(line, o.secondaryRaw)))) {
      ++r.sessionCount;
      r.inSession = true;
      if (s.secondaryObject) {
        for (const std::string* t : {&o.primaryRaw, &o.primarySpaced, &o.secondarySpaced, &o.secondaryRaw})
          if (Contains(line, *t)) {
            r.matchedObject = *t;
            break;
          }
      }
    }
  }
  if (lastComplete && r.sessionCount == 0) ++r.lineCount;
  return r;
}

void CheckReading(const Result& r) {
  int32_t apart = Sub32(r.reading.them, r.reading.ours);
  if (!r.exchangeFound) {
    FUZZ_CHECK(r.reading.ours == 0 && r.reading.them == 0 && r.reading.difference == 0);
    FUZZ_CHECK(r.reading.direction == Direction::kLess && r.reading.text.empty());
    return;
  }
  FUZZ_CHECK(r.reading.text.size() <= kExchangeTextChars);
  if (r.reading.direction == Direction::kSynchronized) FUZZ_CHECK(apart == 0);
  if (r.reading.direction == Direction::kMore) FUZZ_CHECK(apart > 0 && r.reading.difference == apart);
  if (r.reading.direction == Direction::kLess) FUZZ_CHECK(apart < 0 && r.reading.difference == Neg32(apart));
  FUZZ_CHECK(r.reading.difference >= 0 || r.reading.difference == INT32_MIN);
}

std::string_view Field(std::string_view& rest) {
  size_t end = rest.find('\x01');
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseDaylightSavingZone();
  return 0;
}

static int FuzzOne(const uint8_t* data, size_t size) {
  if (size < 17) return 0;
  SwitchTable switches;
  switches.secondaryObject = (data[0] & 1) ? 2 : 0;
  switches.endObject = (data[0] & 2) ? 3 : 0;
  switches.stopObject = (data[0] & 4) ? 4 : 0;
  switches.binkdMode = (data[0] & 8) ? 5 : 0;
  std::memcpy(&switches.addSeconds, data + 1, 4);
  std::memcpy(&switches.subtractSeconds, data + 5, 4);
  uint64_t split;
  std::memcpy(&split, data + 9, 8);
  std::string_view rest(reinterpret_cast<const char*>(data + 17), size - 17);

  SearchObjects objects;
  std::string primary(Field(rest)), secondary(Field(rest)), end(Field(rest)), stop(Field(rest));
  std::string keyword(Field(rest)), delimiter(Field(rest));
  objects.primaryRaw = primary;
  objects.primarySpaced = Spaced(primary);
  objects.secondaryRaw = secondary;
  objects.secondarySpaced = Spaced(secondary);
  objects.endRaw = end;
  objects.endSpaced = Spaced(end);
  objects.stopRaw = stop;
  objects.stopSpaced = Spaced(stop);
  objects.keywordSpaced = Spaced(keyword);
  objects.exchangeDelimiter = delimiter.substr(0, 1);
  std::string_view copy = rest;

  SessionScan whole = StartScan(ScanTargetsOf(switches, objects));
  ScanBlock(whole, copy);
  FinishScan(whole);
  Result expected = Of(whole);
  if (switches.binkdMode)
    expected.inSession = false;  // sessions are kept by process there
  else
    FUZZ_CHECK(expected == Reference(copy, objects, switches));
  CheckReading(expected);
  FUZZ_CHECK(!expected.exchangeFound || expected.sessionCount > 0);

  // The same text in blocks of every size, empty ones included.
  SessionScan blocks = StartScan(ScanTargetsOf(switches, objects));
  uint64_t lines = 0, sessions = 0;
  for (size_t at = 0; at < copy.size();) {
    uint64_t pick = NextRandom(split);
    size_t length = pick % 8 == 0 ? pick % 3000 : pick % 300;
    length = std::min(length, copy.size() - at);
    ScanBlock(blocks, copy.substr(at, length));
    at += length;
    Progress progress = ProgressOf(blocks);
    FUZZ_CHECK(progress.lines >= lines && progress.sessions >= sessions);
    FUZZ_CHECK(progress.pendingFits);
    lines = progress.lines;
    sessions = progress.sessions;
  }
  FinishScan(blocks);
  FUZZ_CHECK(blocks.outcome.lineCount >= lines && blocks.outcome.sessionCount >= sessions);
  Result pieces = Of(blocks);
  if (switches.binkdMode) pieces.inSession = false;
  FUZZ_CHECK(pieces == expected);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzOne(data, size); }
