#include "search/binkd_scan.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/calendar.h"
#include "base/system_clock.h"
#include "base/text.h"
#include "base/vector_kernels.h"
#include "search/exchange_line.h"

namespace {

// A number of exactly `digits` digits, or -1.
int Number(std::string_view text, size_t digits) {
  if (text.size() != digits) return -1;
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Three characters as one number, so that a month's name is one compare.
constexpr uint32_t Packed(const char* name) {
  return static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(name[2]));
}

int MonthOf(std::string_view name) {
  static const std::array<uint32_t, 12> packed = [] {
    std::array<uint32_t, 12> names{};
    for (int m = 0; m < 12; ++m) names[m] = Packed(kMonthNames[m]);
    return names;
  }();
  const uint32_t key = Packed(name.data());
  for (int m = 0; m < 12; ++m)
    if (packed[m] == key) return m;
  return -1;
}

// The line texts the scan acts on.
constexpr std::string_view kCallTo = "call to ", kOutgoing = "outgoing session with ",
                           kIncoming = "incoming session with ",
                           kAddr = "addr: ", kPasswordProtected = "pwd protected session", kTime = "TIME ",
                           kVersion = "VER ", kDone = "done (";

inline bool Begins(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool IsAddressEnd(char c) { return c == ' ' || c == ',' || c == ')'; }

// The address a line names: the rest of the text up to a blank, a comma or
// a closing parenthesis.
// Addresses are short: a loop over them costs less than a search per character.
std::string_view AddressAt(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !IsAddressEnd(text[end])) ++end;
  return text.substr(0, end);
}

// Whole addresses only: 2:5020/2 is neither 2:5020/21 nor 2:5020/2.1. A
// domain in the log is passed over unless the object names one itself.
// `text` from the address on: the object whole, then the address's end or,
// for an object without a domain, the address's.
bool NamesObject(std::string_view text, const std::string& object, bool objectHasDomain) {
  if (text.size() < object.size() || !StartsIgnoringCase(text, object)) return false;
  if (text.size() == object.size()) return true;
  const char next = text[object.size()];
  return IsAddressEnd(next) || (!objectHasDomain && next == '@');
}

// The first of the names that the address at the front of `text` names,
// kept as the session's; for the links report the address listed once,
// while the list has room.
void NameAddress(const BinkdScan& scan, BinkdSession& session, const ScanTargets& targets,
                 std::string_view text) {
  for (size_t k : scan.distinctNames) {
    if (k >= session.firstName) break;
    if (NamesObject(text, targets.names[k], scan.nameHasDomain[k] != 0)) {
      session.firstName = k;
      break;
    }
  }
  if (!scan.handsOverSessions || session.named.size() >= kNamedAddressesMax) return;
  std::string_view address = AddressAt(text);
  if (std::find(session.named.begin(), session.named.end(), address) == session.named.end())
    session.named.emplace_back(address);
}

// The senders that send their UTC clock's digits labelled with the local
// offset, so that their TIME is wrong by that offset unless it is +0000.
// Argus's RFCDateStr (SRC/xBase.pas, Argus 3.210) appends the bias to the
// fields of GetSystemTime; Taurus keeps that xBase.pas (src/xBase.pas).
// Radius, of the same family, sends its local clock and is read as it is.
constexpr std::string_view kWrongZoneSenders[] = {"Argus", "Taurus"};

// "VER Argus/3.210 binkp/1.0": the sender is the name before its version.
const char* WrongZoneSender(std::string_view version) {
  size_t end = 0;
  while (end < version.size() && version[end] != '/' && version[end] != ' ') ++end;
  std::string_view name = version.substr(0, end);
  for (std::string_view sender : kWrongZoneSenders)
    if (EqualsIgnoringCase(name, sender)) return sender.data();
  return nullptr;
}

// A wrong-zone sender's TIME is no reading, unless its zone is +0000, where
// the digits are right either way.
void RefuseWrongZone(BinkdSession& session) {
  if (!session.wrongZone || !session.timeRead || session.timeZoneEast == 0) return;
  session.timeRead = false;
  session.timeRefusal = std::string(session.wrongZone) + " sends its TIME with a wrong zone";
  session.refusalLine = session.timeLine;
}

// An id of up to kShortProcess characters is packed with its length into a
// number that a multiplication and a shift scramble one to one: for those,
// equal hashes are equal ids.
constexpr size_t kShortProcess = 7;

// `readable`: how many characters from the id's first may be read, so that
// a short one can be taken in one load.
uint64_t HashOf(std::string_view process, size_t readable) {
  uint64_t key = 14695981039346656037u;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (process.size() <= kShortProcess && readable >= sizeof key) {
    std::memcpy(&key, process.data(), sizeof key);
    key = (key & ((uint64_t{1} << (8 * process.size())) - 1)) | uint64_t{process.size()} << 56;
  } else
#endif
      if (process.size() <= kShortProcess) {
    key = uint64_t{process.size()} << 56;
    for (size_t k = 0; k < process.size(); ++k)
      key |= uint64_t{static_cast<unsigned char>(process[k])} << (8 * k);
  } else {
    for (char c : process) key = (key ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  uint64_t hash = key * 0x9E3779B97F4A7C15u;
  return hash ^ (hash >> 29);
}

// The slot that holds the process's entry, or the empty one where it would
// go. The table is never more than half full.
size_t SlotOf(const OpenSessions& open, std::string_view process, uint64_t hash) {
  const size_t mask = open.slots.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    uint32_t entry = open.slots[slot];
    if (entry == 0) return slot;
    const OpenSession& held = open.entries[entry - 1];
    if (held.hash == hash && (process.size() <= kShortProcess || held.process == process)) return slot;
  }
}

constexpr size_t kNoEntry = std::string_view::npos;

size_t FindOpen(const OpenSessions& open, std::string_view process, size_t readable) {
  if (open.slots.empty()) return kNoEntry;
  uint32_t entry = open.slots[SlotOf(open, process, HashOf(process, readable))];
  return entry == 0 ? kNoEntry : entry - 1;
}

void Rehash(OpenSessions& open, size_t slots) {
  open.slots.assign(slots, 0);
  for (size_t k = 0; k < open.entries.size(); ++k)
    open.slots[SlotOf(open, open.entries[k].process, open.entries[k].hash)] = static_cast<uint32_t>(k + 1);
}

// A process not open yet.
BinkdSession& OpenNew(OpenSessions& open, std::string_view process, size_t readable) {
  if ((open.entries.size() + 1) * 2 > open.slots.size())
    Rehash(open, std::max<size_t>(16, open.slots.size() * 2));
  uint64_t hash = HashOf(process, readable);
  size_t slot = SlotOf(open, process, hash);
  OpenSession& entry = open.entries.emplace_back();
  entry.process = process;
  entry.hash = hash;
  entry.started = ++open.starts;
  open.slots[slot] = static_cast<uint32_t>(open.entries.size());
  return entry.session;
}

// Takes the entry out: its slot emptied and the slots after it that would
// no longer be found moved up into the gap, the last entry moved to its place.
void CloseOpen(OpenSessions& open, size_t entry) {
  const size_t mask = open.slots.size() - 1;
  size_t hole = SlotOf(open, open.entries[entry].process, open.entries[entry].hash);
  for (size_t next = (hole + 1) & mask; open.slots[next] != 0; next = (next + 1) & mask) {
    size_t home = open.entries[open.slots[next] - 1].hash & mask;
    bool foundFromHome = hole < next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (foundFromHome) continue;
    open.slots[hole] = open.slots[next];
    hole = next;
  }
  open.slots[hole] = 0;
  const size_t last = open.entries.size() - 1;
  if (entry != last) {
    open.slots[SlotOf(open, open.entries[last].process, open.entries[last].hash)] =
        static_cast<uint32_t>(entry + 1);
    open.entries[entry] = std::move(open.entries[last]);
  }
  open.entries.pop_back();
}

void ReadHeldTime(BinkdSession& session, PrefixDating& dating);

// Every session with the remote counts; of the trusted ones the run takes
// the one whose TIME line came last, and tells of a later unusable one.
void EndSession(BinkdScan& scan, BinkdSession& session, bool ok) {
  session.endedOk = ok;
  if (session.firstName != std::string::npos) ReadHeldTime(session, scan.dating);
  RefuseWrongZone(session);
  size_t index = session.firstName;
  if (index != std::string::npos) {
    ++scan.sessionCount;
    scan.latest = BinkdChoice{index, session};
    bool trusted = IsTrustedSession(session);
    if (trusted && session.timeRead && (!scan.last || session.timeLine > scan.last->session.timeLine))
      scan.last = BinkdChoice{index, session};
    if (trusted && !session.timeRefusal.empty() &&
        (!scan.refused || session.refusalLine > scan.refused->session.refusalLine))
      scan.refused = BinkdChoice{index, session};
  }
  if (scan.handsOverSessions) scan.ended.push_back(std::move(session));
}

void EndOpen(BinkdScan& scan, size_t entry, bool ok) {
  EndSession(scan, scan.open.entries[entry].session, ok);
  CloseOpen(scan.open, entry);
}

// The half of the open sessions that started first end, not OK, first
// started first.
void EndEarlierHalf(BinkdScan& scan) {
  std::vector<std::pair<uint64_t, std::string>> earlier;
  earlier.reserve(scan.open.entries.size());
  for (const OpenSession& entry : scan.open.entries) earlier.emplace_back(entry.started, entry.process);
  auto half = earlier.begin() + static_cast<std::ptrdiff_t>(earlier.size() / 2);
  std::nth_element(earlier.begin(), half, earlier.end());
  std::sort(earlier.begin(), half);
  for (auto at = earlier.begin(); at != half; ++at)
    EndOpen(scan, FindOpen(scan.open, at->second, at->second.size()), false);
}

// A session start ends the process's running session, which so never ended OK.
BinkdSession& StartSession(BinkdScan& scan, std::string_view process, size_t readable) {
  size_t running = FindOpen(scan.open, process, readable);
  if (running != kNoEntry) EndOpen(scan, running, false);
  if (scan.open.entries.size() >= kOpenSessionsMax) EndEarlierHalf(scan);
  return OpenNew(scan.open, process, readable);
}

bool Refuse(std::string* reason, const char* why) {
  *reason = why;
  return false;
}

void ReadTime(BinkdSession& session, const BinkdLine& line, std::string_view text, uint64_t lineNumber,
              uint64_t lineAt, PrefixDating& dating) {
  RemoteTime them;
  int64_t ours = 0;
  std::string reason;
  if (!ReadRemoteTime(text, them, &reason)) {
    session.timeRefusal = reason;
    session.refusalLine = lineNumber;
    return;
  }
  if (!OursAt(line, them, dating, &ours, &reason)) {
    session.timeRefusal = reason;
    session.refusalLine = lineNumber;
    return;
  }
  session.timeRefusal.clear();
  session.timeRead = true;
  session.ours = ours;
  session.them = them.seconds;
  session.timeZoneEast = them.zoneEastSeconds;
  session.timeLine = lineNumber;
  session.timeAt = lineAt;
}

void ReadHeldTime(BinkdSession& session, PrefixDating& dating) {
  if (!session.timeHeld) return;
  session.timeHeld = false;
  ReadTime(session, session.heldLine, std::string_view(session.heldText, session.heldSize),
           session.heldLineNumber, session.heldAt, dating);
}

// Most sessions of a log are with other remotes, and a run needs no TIME
// of theirs: it is held, and read when the session names the remote. The
// links report needs every one, and a text too long to hold is read now.
void TakeTime(BinkdScan& scan, BinkdSession& session, const BinkdLine& line, std::string_view text) {
  ReadHeldTime(session, scan.dating);
  if (scan.handsOverSessions || session.firstName != std::string::npos ||
      text.size() > sizeof session.heldText)
    return ReadTime(session, line, text, scan.lineCount, scan.lineAt, scan.dating);
  session.timeHeld = true;
  session.heldLine = line;
  session.heldLine.process = session.heldLine.text = std::string_view();
  session.heldLineNumber = scan.lineCount;
  session.heldAt = scan.lineAt;
  session.heldSize = text.size();
  std::memcpy(session.heldText, text.data(), text.size());
}

// "done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))"
void ReadDone(BinkdScan& scan, const ScanTargets& targets, size_t entry, std::string_view text) {
  if (Begins(text, "to "))
    text.remove_prefix(3);
  else if (Begins(text, "from "))
    text.remove_prefix(5);
  NameAddress(scan, scan.open.entries[entry].session, targets, text);
  text.remove_prefix(AddressAt(text).size());
  EndOpen(scan, entry, Begins(text, ", OK,") || Begins(text, ", OK)"));
}

// The first four characters of each text the scan acts on, as one number:
// a line is read only where one of them follows a closing bracket, with or
// without the blank, as they follow the process id. The eight numbers fall
// in eight places of a table by one multiplication, so that a bracket costs
// one compare.
constexpr uint32_t FirstWordOf(const char* p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}
constexpr uint32_t PlaceOfWord(uint32_t word) { return (word * 0xc1f9f3beu) >> 29; }

enum LineKind : uint8_t { kNotActedOn, kActedOn, kTimeLine };  // a TIME line alone needs its number
enum class Act : uint8_t {
  kCallsTo,
  kOutgoingSession,
  kIncomingSession,
  kNamesAddress,
  kPasswordSession,
  kGivesTime,
  kGivesVersion,
  kEndsSession
};

struct FirstWords {
  uint32_t word[8] = {};
  LineKind kind[8] = {};
  Act act[8] = {};
};

constexpr FirstWords MakeFirstWords() {
  FirstWords table;
  const std::string_view texts[] = {kCallTo, kOutgoing, kIncoming, kAddr, kPasswordProtected,
                                    kTime,   kVersion,  kDone};
  for (size_t k = 0; k < 8; ++k) {
    uint32_t word = FirstWordOf(texts[k].data());
    size_t place = PlaceOfWord(word);
    table.word[place] = word;
    table.kind[place] = texts[k] == kTime ? kTimeLine : kActedOn;
    table.act[place] = static_cast<Act>(k);
  }
  return table;
}
constexpr FirstWords kFirstWords = MakeFirstWords();
static_assert(
    [] {
      for (LineKind kind : kFirstWords.kind)
        if (kind == kNotActedOn) return false;
      return true;
    }(),
    "the first words share a place");

LineKind KindAfter(std::string_view lines, size_t bracket) {
  // A bracket is never a line's last character: its newline follows.
  size_t text = bracket + 1 + (lines[bracket + 1] == ' ');
  if (text + 4 > lines.size()) return kNotActedOn;
  const uint32_t word = FirstWordOf(lines.data() + text);
  const uint32_t place = PlaceOfWord(word);
  return kFirstWords.word[place] == word ? kFirstWords.kind[place] : kNotActedOn;
}

// The text acted on that the line's text begins with; false for none.
bool ActOf(std::string_view text, Act& act) {
  if (text.size() < 4) return false;
  const uint32_t word = FirstWordOf(text.data());
  const uint32_t place = PlaceOfWord(word);
  if (kFirstWords.word[place] != word) return false;
  // Each text by its own constant, so that the compare is a few loads.
  act = kFirstWords.act[place];
  switch (act) {
    case Act::kCallsTo:
      return Begins(text, kCallTo);
    case Act::kOutgoingSession:
      return Begins(text, kOutgoing);
    case Act::kIncomingSession:
      return Begins(text, kIncoming);
    case Act::kNamesAddress:
      return Begins(text, kAddr);
    case Act::kPasswordSession:
      return Begins(text, kPasswordProtected);
    case Act::kGivesTime:
      return Begins(text, kTime);
    case Act::kGivesVersion:
      return Begins(text, kVersion);
    case Act::kEndsSession:
      return Begins(text, kDone);
  }
  return false;
}

// Many lines share their second: a prefix read is known again by its
// characters from the day to the bracket, and the line's fields are its.
bool ReadPrefix(BinkdScan& scan, std::string_view line, BinkdLine& parsed) {
  constexpr size_t kFrom = 2, kChars = sizeof scan.knownPrefixes[0].chars;
  if (line.size() < kFrom + kChars) return ReadBinkdLine(line, parsed);
  for (const BinkdScan::KnownPrefix& known : scan.knownPrefixes) {
    if (!known.held || line[1] != ' ' || std::memcmp(line.data() + kFrom, known.chars, kChars) != 0) continue;
    parsed = known.fields;
    size_t close = kFrom + kChars;
    while (close < line.size() && line[close] != ']') ++close;
    if (close == line.size() || close == kFrom + kChars) return false;
    parsed.process = line.substr(kFrom + kChars, close - kFrom - kChars);
    parsed.text = line.substr(close + 1);
    if (!parsed.text.empty() && parsed.text[0] == ' ') parsed.text.remove_prefix(1);
    return true;
  }
  if (!ReadBinkdLine(line, parsed)) return false;
  BinkdScan::KnownPrefix& known = scan.knownPrefixes[scan.nextKnownPrefix];
  scan.nextKnownPrefix = (scan.nextKnownPrefix + 1) % scan.knownPrefixes.size();
  known.held = true;
  std::memcpy(known.chars, line.data() + kFrom, kChars);
  known.fields = parsed;
  known.fields.process = known.fields.text = std::string_view();
  return true;
}

// A line of the log, counted already: what its text says to its process.
void ReadLine(BinkdScan& scan, const ScanTargets& targets, std::string_view whole) {
  BinkdLine line;
  if (!ReadPrefix(scan, whole.substr(0, kBinkdLineChars), line)) return;
  std::string_view text = line.text;
  Act act;
  if (!ActOf(text, act)) return;
  const size_t readable = static_cast<size_t>(whole.data() + whole.size() - line.process.data());
  if (act == Act::kCallsTo) {
    BinkdSession& session = StartSession(scan, line.process, readable);
    NameAddress(scan, session, targets, text.substr(kCallTo.size()));
    return;
  }
  size_t entry = FindOpen(scan.open, line.process, readable);
  bool running = entry != kNoEntry;
  if (act == Act::kOutgoingSession || act == Act::kIncomingSession) {
    // The outgoing session line continues the call that made it.
    if (act == Act::kOutgoingSession && running && !scan.open.entries[entry].session.connected)
      scan.open.entries[entry].session.connected = true;
    else
      StartSession(scan, line.process, readable).connected = true;
    return;
  }
  if (!running) return;
  BinkdSession& session = scan.open.entries[entry].session;
  switch (act) {
    case Act::kNamesAddress:
      return NameAddress(scan, session, targets, text.substr(kAddr.size()));
    case Act::kPasswordSession:
      session.passwordProtected = true;
      return;
    case Act::kGivesTime:
      return TakeTime(scan, session, line, text.substr(kTime.size()));
    case Act::kGivesVersion:
      session.wrongZone = WrongZoneSender(text.substr(kVersion.size()));
      return;
    case Act::kEndsSession:
      return ReadDone(scan, targets, entry, text.substr(kDone.size()));
    default:
      return;
  }
}

constexpr size_t kNoMark = std::string_view::npos;

// The first mark at or after `from`; kNoMark when there is none.
size_t NextMark(const std::vector<uint64_t>& marks, size_t from) {
  size_t word = from / 64;
  if (word >= marks.size()) return kNoMark;
  uint64_t bits = marks[word] & (~uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++word == marks.size()) return kNoMark;
    bits = marks[word];
  }
  return word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
}

// The last mark in [from, before); kNoMark when there is none.
size_t LastMarkBetween(const std::vector<uint64_t>& marks, size_t from, size_t before) {
  while (before > from) {
    size_t word = (before - 1) / 64;
    uint64_t bits = marks[word];
    size_t bitsFrom = word * 64;
    if (before - bitsFrom < 64) bits &= (uint64_t{1} << (before - bitsFrom)) - 1;
    if (from > bitsFrom) bits &= ~uint64_t{0} << (from - bitsFrom);
    if (bits != 0) return bitsFrom + 63 - static_cast<size_t>(__builtin_clzll(bits));
    before = bitsFrom;
  }
  return kNoMark;
}

// Complete lines, each with its newline: only those where a text acted on
// may follow a closing bracket are read, and the lines counted only as far
// as a TIME line needs its number.
void ScanCompleteLines(BinkdScan& scan, const ScanTargets& targets, std::string_view lines,
                       uint64_t linesAt) {
  const size_t words = lines.size() / 64 + 1;
  scan.newlines.resize(words);
  scan.brackets.resize(words);
  MarkTwoCharacters(lines, '\n', ']', scan.newlines, scan.brackets);
  size_t next = 0;     // the first line not yet read
  size_t counted = 0;  // the first line not yet counted
  for (size_t word = 0; word < words; ++word) {
    for (uint64_t bits = scan.brackets[word]; bits != 0; bits &= bits - 1) {
      size_t bracket = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      if (bracket < next) continue;
      const LineKind kind = KindAfter(lines, bracket);
      if (kind == kNotActedOn) continue;
      size_t before = LastMarkBetween(scan.newlines, next, bracket);
      size_t start = before == kNoMark ? next : before + 1;
      size_t end = NextMark(scan.newlines, bracket);
      if (kind == kTimeLine) {
        scan.lineCount += CountLineEnds(lines.substr(counted, start - counted)) + 1;
        counted = end + 1;
      }
      scan.lineAt = linesAt + start;
      ReadLine(scan, targets, lines.substr(start, end - start));
      next = end + 1;
    }
  }
  scan.lineCount += CountLineEnds(lines.substr(counted));
}

}  // namespace

bool ReadBinkdLine(std::string_view line, BinkdLine& parsed) {
  // "23 Dec 09:27:18 [" after the status character and its blank
  const char* p = line.data();
  if (line.size() < 19 || p[1] != ' ' || p[4] != ' ' || p[8] != ' ' || p[11] != ':' || p[14] != ':' ||
      p[17] != ' ' || p[18] != '[')
    return false;
  parsed.day = p[2] == ' ' ? Number(line.substr(3, 1), 1) : Number(line.substr(2, 2), 2);
  parsed.month = MonthOf(line.substr(5, 3));
  parsed.hour = Number(line.substr(9, 2), 2);
  parsed.minute = Number(line.substr(12, 2), 2);
  parsed.second = Number(line.substr(15, 2), 2);
  if (parsed.day < 0 || parsed.month < 0 || parsed.hour < 0 || parsed.minute < 0 || parsed.second < 0)
    return false;
  // Process ids are short, as above.
  size_t close = 19;
  while (close < line.size() && line[close] != ']') ++close;
  if (close == line.size() || close == 19) return false;
  parsed.process = line.substr(19, close - 19);
  parsed.text = line.substr(close + 1);
  if (!parsed.text.empty() && parsed.text[0] == ' ') parsed.text.remove_prefix(1);
  return true;
}

int64_t YearOfPrefix(const BinkdLine& line, int64_t datingMoment) {
  const int64_t latest = datingMoment + kPrefixAfterDatingSeconds;
  const int64_t year = UtcTimeOf(latest).tm_year + int64_t{1900};
  const int64_t inYear = line.hour * 3600 + line.minute * 60 + line.second;
  const int64_t inThatYear = (DaysSince1970(year, line.month, 1) + line.day - 1) * kSecondsPerDay + inYear;
  return inThatYear <= latest ? year : year - 1;
}

bool OursAt(const BinkdLine& line, const RemoteTime& them, PrefixDating& dating, int64_t* ours,
            std::string* reason) {
  int64_t year = YearOfPrefix(line, dating.moment);
  if (!DateExists(year, line.month, line.day)) return Refuse(reason, "the line's date does not exist");
  if (line.hour > 23 || line.minute > 59 || line.second > 59)
    return Refuse(reason, "the line's time of day does not exist");
  LocalTimes times =
      TimesOfLocal(dating.zone, year, line.month, line.day, line.hour, line.minute, line.second);
  if (times.count == 0)
    return Refuse(reason, "our time of the line does not exist here (a daylight-saving gap)");
  *ours = times.at[0];
  for (int k = 1; k < times.count; ++k)
    if (std::llabs(times.at[k] - them.seconds) < std::llabs(*ours - them.seconds)) *ours = times.at[k];
  return true;
}

BinkdScan StartBinkdScan(const ScanTargets& targets) {
  BinkdScan scan;
  // The links report names no remote: it takes every session that ends.
  scan.handsOverSessions = targets.names.empty();
  for (size_t k = 0; k < targets.names.size(); ++k) {
    const std::string& name = targets.names[k];
    scan.nameHasDomain.push_back(name.find('@') != std::string::npos);
    // An address holds no blank, comma nor closing parenthesis: a name with
    // one names none.
    if (name.find_first_of(" ,)") == std::string::npos &&
        std::find(targets.names.begin(), targets.names.begin() + k, name) == targets.names.begin() + k)
      scan.distinctNames.push_back(k);
  }
  return scan;
}

bool IsTrustedSession(const BinkdSession& session) { return session.endedOk && session.passwordProtected; }

bool GivesReading(const BinkdSession& session) { return IsTrustedSession(session) && session.timeRead; }

std::string NoReadingReason(const BinkdSession& session, std::string_view remote, std::string_view logName) {
  if (!session.connected) return "no session with " + std::string(remote) + " in " + std::string(logName);
  if (!session.endedOk) return "the session did not end OK";
  if (!session.passwordProtected) return "the session was not password protected";
  if (session.timeRead) return "";
  if (!session.timeRefusal.empty()) return "TIME not used: " + session.timeRefusal;
  return "no TIME line in the session (binkd logs TIME at loglevel 3 or more)";
}

std::string UntoldNoReadingReason(const BinkdSession& session, std::string_view remote,
                                  std::string_view logName) {
  if (IsTrustedSession(session) && !session.timeRefusal.empty()) return "";
  return NoReadingReason(session, remote, logName);
}

namespace {

// "%08x", which the links report would otherwise ask of the C library for
// every session.
void PutHex(uint32_t value, char* at) {
  for (int k = 7; k >= 0; --k, value >>= 4) at[k] = "0123456789abcdef"[value & 15];
}

}  // namespace

ExchangeReading ReadingOfSession(const BinkdSession& session, int32_t addSeconds, int32_t subtractSeconds) {
  char text[] = "hhhhhhhh / hhhhhhhh";
  PutHex(static_cast<uint32_t>(session.ours), text);
  PutHex(static_cast<uint32_t>(session.them), text + 11);
  ExchangeReading reading;
  ReadExchangeText(text, "/", addSeconds, subtractSeconds, reading);
  reading.at = session.timeAt;
  return reading;
}

void ScanLine(BinkdScan& scan, const ScanTargets& targets, std::string_view whole, uint64_t at) {
  CountLine(scan);
  scan.lineAt = at;
  ReadLine(scan, targets, whole);
}

void CountLine(BinkdScan& scan) { ++scan.lineCount; }

// A line begun in an earlier block ends at the block's first newline; the
// block's last line, when it has none, waits for the next block. Of a line
// only its first kBinkdLineChars characters are kept.
void ScanBlock(BinkdScan& scan, const ScanTargets& targets, std::string_view block) {
  scan.ended.clear();
  size_t at = 0;
  if (!scan.pending.empty()) {
    const void* newline = std::memchr(block.data(), '\n', block.size());
    size_t length =
        newline ? static_cast<size_t>(static_cast<const char*>(newline) - block.data()) : block.size();
    size_t room = kBinkdLineChars - std::min(kBinkdLineChars, scan.pending.size());
    scan.pending.append(block.data(), std::min(length, room));
    if (!newline) {
      scan.blockAt += block.size();
      return;
    }
    ScanLine(scan, targets, scan.pending, scan.pendingAt);
    scan.pending.clear();
    at = length + 1;
  }
  // The last line is near the end: found from there, as every system can.
  size_t lastNewline = block.rfind('\n');
  size_t end = lastNewline == std::string_view::npos || lastNewline < at ? at : lastNewline + 1;
  ScanCompleteLines(scan, targets, block.substr(at, end - at), scan.blockAt + at);
  scan.pending.assign(block.data() + end, std::min(block.size() - end, kBinkdLineChars));
  scan.pendingAt = scan.blockAt + end;
  scan.blockAt += block.size();
}

// Those still open end in the order of their process ids.
ScanOutcome FinishedOutcome(BinkdScan& scan, const ScanTargets& targets) {
  std::vector<OpenSession> left = std::move(scan.open.entries);
  scan.open = OpenSessions{};
  std::sort(left.begin(), left.end(),
            [](const OpenSession& a, const OpenSession& b) { return a.process < b.process; });
  for (OpenSession& entry : left) EndSession(scan, entry.session, false);
  ScanOutcome outcome;
  outcome.lineCount = scan.lineCount;
  outcome.sessionCount = scan.sessionCount;
  if (scan.refused && (!scan.last || scan.refused->session.refusalLine > scan.last->session.timeLine)) {
    outcome.unusedTimeFrom = targets.names[scan.refused->index];
    outcome.unusedTimeBecause = scan.refused->session.timeRefusal;
  }
  if (!scan.last) return outcome;
  outcome.readingFound = true;
  outcome.reading = ReadingOfSession(scan.last->session, targets.addSeconds, targets.subtractSeconds);
  outcome.matchedObject = targets.names[scan.last->index];
  return outcome;
}
