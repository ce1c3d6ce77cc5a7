#include "search/binkd_scan.h"

#include <cstring>
#include <utility>

#include "base/vector_kernels.h"

namespace {

// The first four characters of each text the rules act on, as one number:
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

enum LineKind : uint8_t { kNotActedOn, kActedOn, kNumberedLine };

struct FirstWords {
  uint32_t word[8] = {};
  LineKind kind[8] = {};
  BinkdAct act[8] = {};
};

constexpr FirstWords MakeFirstWords() {
  FirstWords table;
  for (const BinkdActText& text : kBinkdActs) {
    uint32_t word = FirstWordOf(text.text.data());
    size_t place = PlaceOfWord(word);
    table.word[place] = word;
    table.kind[place] = NeedsLineNumber(text.act) ? kNumberedLine : kActedOn;
    table.act[place] = text.act;
  }
  return table;
}
constexpr FirstWords kFirstWords = MakeFirstWords();
static_assert(sizeof kBinkdActs / sizeof kBinkdActs[0] == 8, "eight texts, eight places");
static_assert(
    [] {
      for (LineKind kind : kFirstWords.kind)
        if (kind == kNotActedOn) return false;
      for (size_t k = 0; k < 8; ++k)
        if (kBinkdActs[k].act != static_cast<BinkdAct>(k)) return false;
      return true;
    }(),
    "the first words share a place, or the texts stand out of their order");

LineKind KindAfter(std::string_view lines, size_t bracket) {
  // A bracket is never a line's last character: its newline follows.
  size_t text = bracket + 1 + (lines[bracket + 1] == ' ');
  if (text + 4 > lines.size()) return kNotActedOn;
  const uint32_t word = FirstWordOf(lines.data() + text);
  const uint32_t place = PlaceOfWord(word);
  return kFirstWords.word[place] == word ? kFirstWords.kind[place] : kNotActedOn;
}

template <BinkdAct act>
bool BeginsWithTextOf(std::string_view text) {
  constexpr std::string_view prefix = TextOf(act);
  return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The act whose text the line's text begins with; false for none.
bool ActOf(std::string_view text, BinkdAct& act) {
  if (text.size() < 4) return false;
  const uint32_t word = FirstWordOf(text.data());
  const uint32_t place = PlaceOfWord(word);
  if (kFirstWords.word[place] != word) return false;
  // Each text by its own constant, so that the compare is a few loads.
  act = kFirstWords.act[place];
  switch (act) {
    case BinkdAct::kCallsTo:
      return BeginsWithTextOf<BinkdAct::kCallsTo>(text);
    case BinkdAct::kOutgoingSession:
      return BeginsWithTextOf<BinkdAct::kOutgoingSession>(text);
    case BinkdAct::kIncomingSession:
      return BeginsWithTextOf<BinkdAct::kIncomingSession>(text);
    case BinkdAct::kNamesAddress:
      return BeginsWithTextOf<BinkdAct::kNamesAddress>(text);
    case BinkdAct::kPasswordSession:
      return BeginsWithTextOf<BinkdAct::kPasswordSession>(text);
    case BinkdAct::kGivesTime:
      return BeginsWithTextOf<BinkdAct::kGivesTime>(text);
    case BinkdAct::kGivesVersion:
      return BeginsWithTextOf<BinkdAct::kGivesVersion>(text);
    case BinkdAct::kEndsSession:
      return BeginsWithTextOf<BinkdAct::kEndsSession>(text);
  }
  return false;
}

// Many lines share their second: a prefix read is known again by its
// characters from the day to the bracket, and the line's stamp is its.
bool ReadPrefix(BinkdScan& scan, std::string_view line, BinkdLine& parsed) {
  constexpr size_t kFrom = 2, kChars = sizeof scan.knownPrefixes[0].chars;
  if (line.size() < kFrom + kChars) return ReadBinkdLine(line, parsed);
  for (const BinkdScan::KnownPrefix& known : scan.knownPrefixes) {
    if (!known.held || line[1] != ' ' || std::memcmp(line.data() + kFrom, known.chars, kChars) != 0) continue;
    parsed.stamp = known.stamp;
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
  known.stamp = parsed.stamp;
  return true;
}

// The scan as the line driver's reader.
struct BinkdDriver {
  BinkdScan& scan;
  const ScanTargets& targets;
};

// A line of the log, counted already, to the rules where they act on it.
void ReadLine(BinkdDriver& d, std::string_view whole, uint64_t at) {
  BinkdLine line;
  if (!ReadPrefix(d.scan, whole.substr(0, kLogLineChars), line)) return;
  BinkdAct act;
  if (ActOf(line.text, act)) ActOnBinkdLine(d.scan.sessions, d.targets, line, act, d.scan.lineCount, at);
}

void ReadOneLine(BinkdDriver& d, std::string_view line, uint64_t at) {
  ++d.scan.lineCount;
  ReadLine(d, line, at);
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
// as a numbered line needs its number.
void ReadCompleteLines(BinkdDriver& d, std::string_view lines, uint64_t linesAt) {
  BinkdScan& scan = d.scan;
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
      if (kind == kNumberedLine) {
        scan.lineCount += CountLineEnds(lines.substr(counted, start - counted)) + 1;
        counted = end + 1;
      }
      ReadLine(d, lines.substr(start, end - start), linesAt + start);
      next = end + 1;
    }
  }
  scan.lineCount += CountLineEnds(lines.substr(counted));
}

}  // namespace

BinkdScan StartBinkdScan(const ScanTargets& targets) {
  BinkdScan scan;
  scan.sessions = StartSessions(targets, kBinkdWords);
  return scan;
}

void ScanBlock(BinkdScan& scan, const ScanTargets& targets, std::string_view block) {
  scan.sessions.ended.clear();
  BinkdDriver driver{scan, targets};
  CutLines(scan.lines, block, driver);
}

// The read that meets the end counts as a line too.
ScanOutcome FinishReading(BinkdScan& scan, const ScanTargets& targets, bool lastLineUnfinished) {
  std::string& last = scan.lines.pending;
  if (last.empty() || lastLineUnfinished) {
    ++scan.lineCount;
  } else {
    BinkdDriver driver{scan, targets};
    ReadOneLine(driver, last, scan.lines.pendingAt);
  }
  last.clear();
  return FinishSessions(scan.sessions, targets, scan.lineCount);
}

void DatePrefixes(BinkdScan& scan, int64_t moment) { scan.sessions.dating.moment = moment; }

std::vector<BinkpSession> TakeSessionsEnded(BinkdScan& scan) {
  return std::exchange(scan.sessions.ended, {});
}
