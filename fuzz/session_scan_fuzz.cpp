// The session scan over an arbitrary working copy with arbitrary search
// objects, end and stop objects, keyword, delimiter and offsets, fed whole
// and in arbitrary blocks, against a line-by-line reading of the rules (of
// a DOS log, or under /b of a binkd log, for a run and for the links
// report, which follows every remote); and binkd's own rules driven plainly,
// every line, against binkd's driver.
//
// Input: a flags byte (bit 0 /o, bit 1 /e, bit 2 /x, bit 3 /b), /a and /s as 4 bytes
// each, 8 bytes that choose the block split, then the primary, secondary,
// end and stop objects, the keyword and the delimiter as typed, each ended
// by a byte 01, then the working copy.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "base/numbers.h"
#include "base/text.h"
#include "search/binkd_rules.h"
#include "search/binkd_scan.h"
#include "search/binkp_sessions.h"
#include "search/exchange_line.h"
#include "search/log_lines.h"
#include "search/prefix_clock.h"
#include "search/remote_time.h"
#include "search/scan_targets.h"
#include "search/session_scan.h"
#include "support/fuzz.h"

namespace {

// An empty text is found at position 0 of any line, so an empty primary object makes Reference
// open a session on whichever line it meets outside one.
bool Contains(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

// What a scan and the reference reading are compared by; Of fills it from the scan, Reference from
// the text alone.
struct Result {
  uint64_t lineCount = 0, sessionCount = 0;
  bool inSession = false, exchangeFound = false;
  std::string matchedObject;
  ExchangeReading reading;
};

// The difference is compared beside ours and them because it can't be derived from them: when the
// clocks agree it keeps the value of an earlier exchange line.
bool operator==(const Result& a, const Result& b) {
  return a.lineCount == b.lineCount && a.sessionCount == b.sessionCount && a.inSession == b.inSession &&
         a.exchangeFound == b.exchangeFound && a.matchedObject == b.matchedObject &&
         a.reading.ours == b.reading.ours && a.reading.them == b.reading.them &&
         a.reading.difference == b.reading.difference && a.reading.direction == b.reading.direction &&
         a.reading.text == b.reading.text;
}

Result Of(const SessionScan& scan) {
  const ScanOutcome& o = scan.outcome;
  const DosScan* dos = std::get_if<DosScan>(&scan.reader);
  return {o.lineCount,    o.sessionCount,  dos && dos->sessions.inSession,
          o.readingFound, o.matchedObject, o.reading};
}

// How far a scan has come between blocks, and what it carries over.
struct Progress {
  // Both counts may only grow from block to block; pendingFits says that the unfinished line held
  // back stays within its bound.
  uint64_t lines = 0, sessions = 0;
  bool pendingFits = true;
};
Progress ProgressOf(const DosScan& scan) {
  return {scan.sessions.found.lineCount, scan.sessions.found.sessionCount,
          scan.pieces.pending.size() < kLinePieceChars};
}
Progress ProgressOf(const BinkdScan& scan) {
  return {scan.lineCount, scan.sessions.sessionCount, scan.lines.pending.size() <= kLogLineChars};
}
Progress ProgressOf(const SessionScan& scan) {
  return std::visit([](const auto& kind) { return ProgressOf(kind); }, scan.reader);
}

// The prefix a line may hold before its exchange keyword, written out as a
// pattern: a mark, stamp tokens, the mailer's tag.
bool PrefixOnly(std::string_view before) {
  static const std::regex prefix(
      "^ *(?:[^A-Za-z0-9 ](?: +|$))?"
      "(?:(?:\\d{1,4}|jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec|sun|mon|tue|wed|thu|fri|sat"
      "|\\d{1,2}(?::\\d{1,2}){1,2}|\\d{1,4}(?:/\\d{1,4}){1,2}|\\d{1,4}(?:\\.\\d{1,4}){1,2}"
      "|\\d{1,4}(?:-\\d{1,4}){1,2})(?: +|$))*"
      "(?:[a-z][a-z0-9]{0,7} *)?$",
      std::regex::icase | std::regex::optimize);
  return std::regex_match(before.begin(), before.end(), prefix);
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The text area of the line from its keyword, or the end of a whole piece
// with no newline, cut the exchange text inside a hextime's digits.
bool CutInDigits(std::string_view line, std::string_view keyword) {
  size_t at = line.find(keyword);
  std::string_view area = line.substr(at, kExchangeTextChars);
  if (area.find('\n') != std::string_view::npos || area.size() <= keyword.size() || !IsHex(area.back()))
    return false;
  std::string text = ExchangeText(line, keyword);
  if (text.empty()) return false;
  if (at + area.size() < line.size()) return IsHex(line[at + area.size()]);
  return line.size() == kLinePieceChars;
}

// The rules read one line piece at a time, with no fast path.
Result Reference(std::string_view text, const SearchObjects& o, const SwitchTable& s) {
  Result r;
  bool lastComplete = true;
  bool startsLine = true;  // the piece begins a line: the one before ended with its newline
  while (!text.empty()) {
    size_t limit = std::min(text.size(), kLinePieceChars);
    size_t newline = text.substr(0, limit).find('\n');
    size_t length = newline != std::string_view::npos ? newline + 1 : limit;
    std::string_view line = text.substr(0, length);
    lastComplete = newline != std::string_view::npos || length == kLinePieceChars;
    text.remove_prefix(length);
    const bool pieceStartsLine = startsLine;
    startsLine = newline != std::string_view::npos;
    if (r.sessionCount == 0) ++r.lineCount;
    if (r.inSession) {
      bool ends = (s.stopObject && (Contains(line, o.stopSpaced) || Contains(line, o.stopRaw))) ||
                  (s.endObject && (Contains(line, o.endSpaced) || Contains(line, o.endRaw))) ||
                  Contains(line, " BINK Ring\n") || Contains(line, " BINK Dialing ") ||
                  (Contains(line, "  RING\n") && line.size() < 18) || Contains(line, "  Calling ");
      if (ends) {
        r.inSession = false;
      } else if (Contains(line, o.keywordSpaced) && pieceStartsLine &&
                 PrefixOnly(line.substr(0, line.find(o.keywordSpaced))) &&
                 !CutInDigits(line, o.keywordSpaced) &&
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

// Every scan here dates binkd prefixes by one moment, 2026-12-23 09:00 UTC,
// the seeds' day: the plain reading by the same.
constexpr int64_t kDatingMoment = 1798016400;

SessionScan DatedScan(const ScanTargets& targets) {
  SessionScan scan = StartScan(targets);
  DateBinkdPrefixes(scan, kDatingMoment);
  return scan;
}

// A binkd log read line by line, each line parsed whole, the open sessions
// in a map by process id: what the scan must find however fast it reads.
struct BinkdReading {
  std::map<std::string, BinkpSession> open;
  std::map<std::string, uint64_t> startedAt;  // the how-manieth start each open one was
  uint64_t starts = 0;
  std::vector<BinkpSession> ended;
  uint64_t lines = 0, sessions = 0;
  std::optional<SessionChoice> last, refused, latest;
  PrefixDating dating{kDatingMoment, {}};
};

bool PlainBinkdLine(std::string_view line, BinkdLine& parsed) {
  auto number = [](std::string_view digits) {
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      value = value * 10 + (c - '0');
    }
    return digits.empty() ? -1 : value;
  };
  if (line.size() < 19 || line[1] != ' ' || line[4] != ' ' || line[8] != ' ' || line[11] != ':' ||
      line[14] != ':' || line[17] != ' ' || line[18] != '[')
    return false;
  PrefixStamp& stamp = parsed.stamp;
  stamp.day = line[2] == ' ' ? number(line.substr(3, 1)) : number(line.substr(2, 2));
  stamp.month = -1;
  for (int m = 0; m < 12; ++m)
    if (line.substr(5, 3) == kMonthNames[m]) stamp.month = m;
  stamp.hour = number(line.substr(9, 2));
  stamp.minute = number(line.substr(12, 2));
  stamp.second = number(line.substr(15, 2));
  size_t close = line.find(']', 19);
  if (stamp.day < 0 || stamp.month < 0 || stamp.hour < 0 || stamp.minute < 0 || stamp.second < 0 ||
      close == std::string_view::npos || close == 19)
    return false;
  parsed.process = line.substr(19, close - 19);
  parsed.text = line.substr(close + 1);
  if (!parsed.text.empty() && parsed.text[0] == ' ') parsed.text.remove_prefix(1);
  return true;
}

bool Begins(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void PlainName(BinkpSession& session, const ScanTargets& targets, std::string_view text) {
  std::string_view address = text.substr(0, text.find_first_of(" ,)"));
  for (size_t k = 0; k < targets.names.size() && k < session.firstName; ++k) {
    std::string_view bare = address;
    if (targets.names[k].find('@') == std::string::npos) bare = bare.substr(0, bare.find('@'));
    if (EqualsIgnoringCase(bare, targets.names[k])) session.firstName = k;
  }
  if (targets.names.empty() && session.named.size() < kNamedAddressesMax &&
      std::find(session.named.begin(), session.named.end(), address) == session.named.end())
    session.named.emplace_back(address);
}

void PlainEnd(BinkdReading& r, const ScanTargets& targets, const std::string& process, bool ok) {
  BinkpSession session = r.open[process];
  r.startedAt.erase(process);
  r.open.erase(process);  // `process` may be the key it erases
  session.endedOk = ok;
  if (session.wrongZone && session.timeRead && session.timeZoneEast != 0) {
    session.timeRead = false;
    session.timeRefusal = std::string(session.wrongZone) + " sends its TIME with a wrong zone";
    session.refusalLine = session.timeLine;
  }
  if (session.firstName != std::string::npos) {
    ++r.sessions;
    r.latest = SessionChoice{session.firstName, session};
    bool trusted = IsTrustedSession(session);
    if (trusted && session.timeRead && (!r.last || session.timeLine > r.last->session.timeLine))
      r.last = SessionChoice{session.firstName, session};
    if (trusted && !session.timeRefusal.empty() &&
        (!r.refused || session.refusalLine > r.refused->session.refusalLine))
      r.refused = SessionChoice{session.firstName, session};
  }
  if (targets.names.empty()) r.ended.push_back(session);
}

// A start that finds the table full ends the half that started first.
BinkpSession& PlainStart(BinkdReading& r, const ScanTargets& targets, const std::string& process) {
  if (r.open.count(process)) PlainEnd(r, targets, process, false);
  if (r.open.size() >= kOpenSessionsMax) {
    std::vector<std::pair<uint64_t, std::string>> byStart;
    for (const auto& entry : r.startedAt) byStart.emplace_back(entry.second, entry.first);
    std::sort(byStart.begin(), byStart.end());
    for (size_t k = 0; k < byStart.size() / 2; ++k) PlainEnd(r, targets, byStart[k].second, false);
  }
  r.startedAt[process] = ++r.starts;
  BinkpSession& session = r.open[process];
  session.words = &kBinkdWords;
  return session;
}

void PlainTime(BinkdReading& r, BinkpSession& session, const BinkdLine& line, std::string_view text) {
  RemoteTime them;
  int64_t ours = 0;
  std::string reason;
  if (!ReadRemoteTime(text, them, &reason) || !OursAt(line.stamp, them, r.dating, &ours, &reason)) {
    session.timeRefusal = reason;
    session.refusalLine = r.lines;
    return;
  }
  session.timeRefusal.clear();
  session.timeRead = true;
  session.ours = ours;
  session.them = them.seconds;
  session.timeZoneEast = them.zoneEastSeconds;
  session.timeLine = r.lines;
}

void PlainBinkdLineRead(BinkdReading& r, const ScanTargets& targets, std::string_view whole) {
  ++r.lines;
  BinkdLine line;
  if (!PlainBinkdLine(whole.substr(0, kLogLineChars), line)) return;
  const std::string process(line.process);
  std::string_view text = line.text;
  if (Begins(text, "call to ")) return PlainName(PlainStart(r, targets, process), targets, text.substr(8));
  bool running = r.open.count(process) != 0;
  if (Begins(text, "outgoing session with ") && running && !r.open[process].connected) {
    r.open[process].connected = true;
    return;
  }
  if (Begins(text, "outgoing session with ") || Begins(text, "incoming session with ")) {
    PlainStart(r, targets, process).connected = true;
    return;
  }
  if (!running) return;
  BinkpSession& session = r.open[process];
  if (Begins(text, "addr: ")) {
    PlainName(session, targets, text.substr(6));
  } else if (Begins(text, "pwd protected session")) {
    session.passwordProtected = true;
  } else if (Begins(text, "TIME ")) {
    PlainTime(r, session, line, text.substr(5));
  } else if (Begins(text, "VER ")) {
    std::string_view sender = text.substr(4);
    sender = sender.substr(0, sender.find_first_of("/ "));
    session.wrongZone = EqualsIgnoringCase(sender, "Argus")    ? "Argus"
                        : EqualsIgnoringCase(sender, "Taurus") ? "Taurus"
                                                               : nullptr;
  } else if (Begins(text, "done (")) {
    text.remove_prefix(6);
    if (Begins(text, "to "))
      text.remove_prefix(3);
    else if (Begins(text, "from "))
      text.remove_prefix(5);
    PlainName(session, targets, text);
    text.remove_prefix(std::min(text.size(), text.find_first_of(" ,)")));
    PlainEnd(r, targets, process, Begins(text, ", OK,") || Begins(text, ", OK)"));
  }
}

// Every line ends at its newline, the last one at the end of the text.
BinkdReading ReadBinkdPlainly(std::string_view text, const ScanTargets& targets) {
  BinkdReading r;
  for (;;) {
    size_t newline = text.find('\n');
    if (newline == std::string_view::npos) break;
    PlainBinkdLineRead(r, targets, text.substr(0, newline));
    text.remove_prefix(newline + 1);
  }
  // Nothing after the last newline is still a line, as in Reference, but here the count goes on
  // after the first session.
  if (text.empty())
    ++r.lines;
  else
    PlainBinkdLineRead(r, targets, text);
  while (!r.open.empty()) PlainEnd(r, targets, r.open.begin()->first, false);
  return r;
}

// What a run and the links report take from a session.
std::string Told(const BinkpSession& s) {
  std::string told = std::to_string(s.connected) + std::to_string(s.passwordProtected) +
                     std::to_string(s.timeRead) + std::to_string(s.endedOk) + " " +
                     std::to_string(s.timeLine) + " " + std::to_string(s.refusalLine) + " " + s.timeRefusal +
                     " " + NoReadingReason(s, "2:250/1", "binkd.log");
  if (s.timeRead) told += " " + std::to_string(s.ours) + "/" + std::to_string(s.them);
  for (const std::string& address : s.named) told += " " + address;
  return told;
}

std::string Told(const std::optional<SessionChoice>& choice) {
  return choice ? std::to_string(choice->index) + " " + Told(choice->session) : "none";
}

// binkd's rules as a kind with no speed of its own would have them read:
// every line through the plain line driver, its act found by comparing each
// text. It must find what binkd's own driver finds.
struct PlainlyDriven {
  const ScanTargets& targets;
  BinkpSessions sessions;
  LogLines lines;
  uint64_t lineCount = 0;
};

void ReadOneLine(PlainlyDriven& d, std::string_view line, uint64_t at) {
  ++d.lineCount;
  BinkdLine parsed;
  if (!ReadBinkdLine(line, parsed)) return;
  for (const BinkdActText& act : kBinkdActs)
    if (Begins(parsed.text, act.text))
      return ActOnBinkdLine(d.sessions, d.targets, parsed, act.act, d.lineCount, at);
}

void ReadCompleteLines(PlainlyDriven& d, std::string_view lines, uint64_t at) { ReadEachLine(d, lines, at); }

std::string Told(const ScanOutcome& o) {
  return std::to_string(o.lineCount) + " " + std::to_string(o.sessionCount) + " " +
         std::to_string(o.readingFound) + " " + std::to_string(o.reading.ours) + "/" +
         std::to_string(o.reading.them) + " " + std::to_string(o.reading.difference) + " " +
         std::to_string(static_cast<int>(o.reading.direction)) + " [" + o.reading.text + "] " +
         std::to_string(o.reading.at) + " [" + o.matchedObject + "] [" + o.unusedTimeFrom + "] [" +
         o.unusedTimeBecause + "] [" + o.noReadingFrom + "] [" + o.noReadingBecause + "]";
}

void CheckPlainlyDriven(std::string_view copy, const ScanTargets& targets, const std::vector<size_t>& blocks,
                        const ScanOutcome& outcome, const std::vector<std::string>& ended) {
  PlainlyDriven d{targets, StartSessions(targets, kBinkdWords), {}, 0};
  d.sessions.dating.moment = kDatingMoment;
  std::vector<std::string> plainEnded;
  size_t at = 0;
  for (size_t length : blocks) {
    CutLines(d.lines, copy.substr(at, length), d);
    at += length;
  }
  if (d.lines.pending.empty())
    ++d.lineCount;
  else
    ReadOneLine(d, d.lines.pending, d.lines.pendingAt);
  FUZZ_CHECK(Told(FinishSessions(d.sessions, targets, d.lineCount)) == Told(outcome));
  for (const BinkpSession& session : d.sessions.ended) plainEnded.push_back(Told(session));
  FUZZ_CHECK(plainEnded == ended);
}

// The binkd scan fed the text in the given blocks against the plain reading.
void CheckBinkdScan(std::string_view copy, const ScanTargets& targets, const std::vector<size_t>& blocks) {
  SessionScan scan = DatedScan(targets);
  std::vector<std::string> ended;
  size_t at = 0;
  for (size_t length : blocks) {
    ScanBlock(scan, copy.substr(at, length));
    at += length;
    for (const BinkpSession& session : TakeSessionsEnded(scan)) ended.push_back(Told(session));
  }
  FUZZ_CHECK(at == copy.size());
  FinishScan(scan);
  for (const BinkpSession& session : TakeSessionsEnded(scan)) ended.push_back(Told(session));
  const BinkdReading plain = ReadBinkdPlainly(copy, targets);
  const ScanOutcome& o = scan.outcome;
  FUZZ_CHECK(o.lineCount == plain.lines && o.sessionCount == plain.sessions);
  FUZZ_CHECK(o.readingFound == plain.last.has_value());
  const BinkpSessions& binkd = std::get<BinkdScan>(scan.reader).sessions;
  FUZZ_CHECK(Told(binkd.latest) == Told(plain.latest));
  FUZZ_CHECK(Told(binkd.last) == Told(plain.last));
  FUZZ_CHECK(Told(binkd.refused) == Told(plain.refused));
  std::vector<std::string> plainEnded;
  for (const BinkpSession& session : plain.ended) plainEnded.push_back(Told(session));
  FUZZ_CHECK(ended == plainEnded);
  // Why a run with no reading says it got none, unless the line on an
  // unusable TIME says it.
  std::string from, because;
  if (!plain.last && plain.latest) {
    from = targets.names[plain.latest->index];
    const BinkpSession& s = plain.latest->session;
    if (!IsTrustedSession(s) || s.timeRefusal.empty()) because = NoReadingReason(s, from, targets.logName);
  }
  FUZZ_CHECK(o.noReadingFrom == from && o.noReadingBecause == because);
  CheckPlainlyDriven(copy, targets, blocks, o, ended);
}

void CheckReading(const Result& r) {
  int32_t apart = Sub32(r.reading.them, r.reading.ours);
  // Without a reading all fields must still hold their defaults, of which kLess is the direction.
  if (!r.exchangeFound) {
    FUZZ_CHECK(r.reading.ours == 0 && r.reading.them == 0 && r.reading.difference == 0);
    FUZZ_CHECK(r.reading.direction == Direction::kLess && r.reading.text.empty());
    return;
  }
  FUZZ_CHECK(r.reading.text.size() <= kExchangeTextChars);
  if (r.reading.direction == Direction::kSynchronized) FUZZ_CHECK(apart == 0);
  if (r.reading.direction == Direction::kMore) FUZZ_CHECK(apart > 0 && r.reading.difference == apart);
  if (r.reading.direction == Direction::kLess) FUZZ_CHECK(apart < 0 && r.reading.difference == Neg32(apart));
  // Holds for synchronized clocks too, whose difference is a kept one. INT32_MIN is allowed
  // because negating it in 32 bits gives itself.
  FUZZ_CHECK(r.reading.difference >= 0 || r.reading.difference == INT32_MIN);
}

// Cuts the next field off the front of rest. Without a byte 01 it takes everything, and the later
// fields and the working copy are empty.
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

  SessionScan whole = DatedScan(ScanTargetsOf(switches, objects));
  ScanBlock(whole, copy);
  FinishScan(whole);
  Result expected = Of(whole);
  if (switches.binkdMode)
    expected.inSession = false;  // sessions are kept by process there
  else
    FUZZ_CHECK(expected == Reference(copy, objects, switches));
  std::vector<size_t> blockSizes;
  CheckReading(expected);
  FUZZ_CHECK(!expected.exchangeFound || expected.sessionCount > 0);

  // The same text in blocks of every size, empty ones included.
  SessionScan blocks = DatedScan(ScanTargetsOf(switches, objects));
  uint64_t lines = 0, sessions = 0;
  for (size_t at = 0; at < copy.size();) {
    uint64_t pick = NextRandom(split);
    size_t length = pick % 8 == 0 ? pick % 3000 : pick % 300;
    length = std::min(length, copy.size() - at);
    ScanBlock(blocks, copy.substr(at, length));
    blockSizes.push_back(length);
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
  if (switches.binkdMode) {
    // For a run whole and in the blocks above, and for the links report.
    CheckBinkdScan(copy, ScanTargetsOf(switches, objects), {copy.size()});
    CheckBinkdScan(copy, ScanTargetsOf(switches, objects), blockSizes);
    ScanTargets everyRemote;
    everyRemote.binkd = true;
    CheckBinkdScan(copy, everyRemote, blockSizes);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzOne(data, size); }
