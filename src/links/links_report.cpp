/*
 * Computes the links report from the histories and formats it as text. ComputeLinksReport first
 * finds the newest reading, because the 7-day window of every later step ends there; then it
 * builds the sorted rows, takes the consensus from them, judges each row against it and picks the
 * best row and the listed ones. listed and best are indexes into rows, so rows must keep its order
 * once they are set. Offsets may lie anywhere in the 64-bit range, so distances are taken
 * unsigned. The formatters only read the finished report.
 */
#include "links/links_report.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "base/calendar.h"
#include "base/format.h"
#include "base/system_clock.h"

namespace {

constexpr uint64_t kSecondsPerHour = 3600;

// |a - b| for any two 64-bit values, without signed overflow.
uint64_t Distance(int64_t a, int64_t b) {
  // Subtracting the smaller from the larger in unsigned arithmetic gives the true distance even
  // where int64_t has no room: INT64_MAX and INT64_MIN are 2^64 - 1 apart.
  return a >= b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                : static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
}

// Works for INT64_MIN too, whose plain negation would overflow.
uint64_t Magnitude(int64_t value) { return Distance(value, 0); }

std::string CountText(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

LinkRow RowOf(const LinkHistory& history, size_t index, int64_t newestOurs) {
  LinkRow row;
  // The position in the histories the caller passed, which differs from the row's own position
  // once the rows are sorted.
  row.history = index;
  row.remote = history.remote;
  row.readingCount = history.readingCount;
  row.last = history.last;
  std::vector<int64_t> window = WindowOffsets(history, newestOurs);
  // Count and emptiness are read before the window is moved away. MedianOf must not get an empty
  // list, so a remote without a reading in the window keeps hasMedian false.
  row.windowCount = window.size();
  row.hasMedian = !window.empty();
  if (row.hasMedian) row.median = MedianOf(std::move(window));
  return row;
}

std::vector<LinkRow> RowsByAddress(const std::vector<LinkHistory>& histories, int64_t newestOurs) {
  std::vector<LinkRow> rows;
  // i runs over the skipped histories as well, so that row.history stays a valid index into
  // histories.
  for (size_t i = 0; i < histories.size(); ++i)
    if (histories[i].readingCount > 0) rows.push_back(RowOf(histories[i], i, newestOurs));
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LinkRow& a, const LinkRow& b) { return AddressBefore(a.remote, b.remote); });
  return rows;
}

void FindConsensus(LinksReport& report) {
  std::vector<int64_t> lastOffsets;
  for (const LinkRow& row : report.rows)
    if (CountsForConsensus(row, report.newestOurs)) lastOffsets.push_back(row.last.offset);
  // Set even when there are too few remotes, since the line that reports no consensus names the
  // number. It has to be read before the offsets are moved into MedianOf.
  report.consensusRemotes = lastOffsets.size();
  report.hasConsensus = lastOffsets.size() >= kConsensusRemotesMin;
  if (report.hasConsensus) report.consensus = MedianOf(std::move(lastOffsets));
}

void JudgeRows(LinksReport& report) {
  // Every verdict stays kNone, which prints as "-": without a consensus not even an old reading is
  // called stale.
  if (!report.hasConsensus) return;
  // Placement is asked before freshness, so a last reading that is both unplaced and old is
  // reported as unplaced.
  for (LinkRow& row : report.rows)
    row.verdict = !row.last.placed                  ? Verdict{VerdictKind::kUnplaced, 0}
                  : IsFresh(row, report.newestOurs) ? JudgeOffset(row.last.offset, report.consensus)
                                                    : Verdict{VerdictKind::kStale, 0};
}

void ChooseListed(LinksReport& report) {
  for (size_t i = 0; i < report.rows.size(); ++i) report.listed.push_back(i);
  // Up to the cap the rows stay in address order with notListed at 0; only a longer list is
  // reordered by readings.
  if (report.listed.size() <= kListedRemotesMax) return;
  // The stable sort starts from address order and so keeps it among equal counts. With 305 rows,
  // the first 300 remain and notListed is 5.
  std::stable_sort(report.listed.begin(), report.listed.end(), [&](size_t a, size_t b) {
    return report.rows[a].readingCount > report.rows[b].readingCount;
  });
  report.notListed = report.listed.size() - kListedRemotesMax;
  report.listed.resize(kListedRemotesMax);
}

// Ties go to the first in address order.
void FindBest(LinksReport& report) {
  // Goes through all rows rather than the listed ones, so the remote named as best can be missing
  // from a capped table. It needs the verdicts, and therefore runs after JudgeRows.
  for (size_t i = 0; i < report.rows.size(); ++i) {
    const LinkRow& row = report.rows[i];
    if (row.verdict.kind != VerdictKind::kAgrees) continue;
    if (report.hasBest && row.windowCount <= report.rows[report.best].windowCount) continue;
    report.hasBest = true;
    report.best = i;
  }
}

}  // namespace

bool IsFresh(const LinkRow& row, int64_t newestOurs) { return InLinkWindow(row.last.ours, newestOurs); }

bool CountsForConsensus(const LinkRow& row, int64_t newestOurs) {
  return row.last.placed && IsFresh(row, newestOurs);
}

int64_t MedianOf(std::vector<int64_t> values) {
  size_t middle = values.size() / 2;
  // Puts the upper middle value in its sorted place with nothing greater before it, which avoids a
  // full sort.
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  int64_t upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  // The lower middle is the largest value of the left part. For 4, 1, 3, 2 upper is 3 and lower is
  // 2, and 2 + 1 / 2 gives 2. For INT64_MIN and INT64_MAX half the distance is 2^63 - 1, and the
  // sum wraps round to -1, the floor of -0.5.
  int64_t lower = *std::max_element(values.begin(), values.begin() + middle);
  // lower + (upper - lower) / 2 in unsigned steps: the floor of the mean.
  return static_cast<int64_t>(static_cast<uint64_t>(lower) + Distance(upper, lower) / 2);
}

Verdict JudgeOffset(int64_t lastOffset, int64_t consensus) {
  uint64_t d = Distance(lastOffset, consensus);
  if (d <= kAgreementSeconds) return {VerdictKind::kAgrees, 0};
  // Rounds to the nearest whole hour and measures how far off it the distance is. For 3530 s,
  // hours is 0 and rest 3530; rounding makes it 1 hour, and fromHours is 70, within the slack.
  uint64_t hours = d / kSecondsPerHour, rest = d % kSecondsPerHour;
  if (rest >= kSecondsPerHour / 2) ++hours;
  uint64_t fromHours = std::min(rest, kSecondsPerHour - rest);
  // Without the test for at least one hour, a distance of 120 s would count as "off by 0 h".
  if (hours >= 1 && fromHours <= kHourSlackSeconds) return {VerdictKind::kOffByHours, hours};
  return {VerdictKind::kDisagrees, d};
}

int64_t NewestReadingOurs(const std::vector<LinkHistory>& histories) {
  // A flag rather than a starting 0, which would win over readings that all lie before 1970.
  bool any = false;
  int64_t newest = 0;
  for (const LinkHistory& history : histories) {
    if (history.readingCount == 0) continue;
    // Takes each history's newest reading, not its last: after our clock went back, the last one
    // in the log can be older.
    newest = any ? std::max(newest, history.newestOurs) : history.newestOurs;
    any = true;
  }
  return newest;
}

LinksReport ComputeLinksReport(const std::vector<LinkHistory>& histories) {
  LinksReport report;
  report.newestOurs = NewestReadingOurs(histories);
  report.rows = RowsByAddress(histories, report.newestOurs);
  FindConsensus(report);
  JudgeRows(report);
  FindBest(report);
  ChooseListed(report);
  return report;
}

std::string OffsetCellText(const LinkReading& reading) {
  std::string cell = SignedSecondsText(reading.offset);
  if (reading.shift != 0) cell += "[" + SignedSecondsText(OffsetRead(reading)) + "]";
  return cell;
}

std::string NotListedText(size_t more, const char* what) {
  return "+" + std::to_string(more) + " more " + what + "\n";
}

std::string SignedSecondsText(int64_t seconds) {
  if (seconds == 0) return "0";
  return (seconds > 0 ? "+" : "-") + std::to_string(Magnitude(seconds));
}

std::string LocalMinuteText(int64_t seconds) {
  std::tm local = LocalTimeOf(seconds);
  // The year is widened before 1900 is added, so the sum cannot overflow int.
  return Format("%04lld-%02d-%02d %02d:%02d", static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
}

std::string LocalIsoText(int64_t seconds) {
  std::tm local = LocalTimeOf(seconds);
  int64_t zone = LocalOffsetOf(seconds);
  std::string suffix = "Z";
  // An offset of 1050 s (17:30) leaves 30 s over, so the time is written in UTC instead.
  if (zone % 60 == 0) {
    // The sign is split off first, as division and remainder of a negative number are negative in
    // C++: -12600 s becomes '-', 03 and 30.
    int64_t magnitude = zone < 0 ? -zone : zone;
    suffix = Format("%c%02lld:%02lld", zone < 0 ? '-' : '+', static_cast<long long>(magnitude / 3600),
                    static_cast<long long>(magnitude / 60 % 60));
  } else {
    // The digits have to change along with the suffix, or local time would be marked as UTC.
    local = UtcTimeOf(seconds);
  }
  return Format("%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(local.tm_year) + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec) +
         suffix;
}

// These words end up as label values in the metrics, so changing one changes the series a scraper
// sees.
std::string VerdictWord(const Verdict& verdict) {
  switch (verdict.kind) {
    case VerdictKind::kStale:
      return "stale";
    case VerdictKind::kAgrees:
      return "agrees";
    case VerdictKind::kOffByHours:
      return "off_by_hours";
    case VerdictKind::kDisagrees:
      return "disagrees";
    case VerdictKind::kUnplaced:
      return "at_step_back";
    case VerdictKind::kNone:
      break;
  }
  return "";
}

std::string VerdictText(const Verdict& verdict) {
  switch (verdict.kind) {
    case VerdictKind::kStale:
      return "stale";
    case VerdictKind::kAgrees:
      return "agrees";
    case VerdictKind::kOffByHours:
      return "off by " + std::to_string(verdict.amount) + " h";
    case VerdictKind::kDisagrees:
      return "disagrees by " + std::to_string(verdict.amount) + " s";
    case VerdictKind::kUnplaced:
      return "at a step back";
    case VerdictKind::kNone:
      break;
  }
  return "-";
}

namespace {

enum class Align { kLeft, kRight };

struct Column {
  const char* header;
  Align align;
};

// CellsOf must return its cells in this order and number, since Table and TableLine use one index
// for both.
const Column kColumns[] = {{"remote", Align::kLeft},       {"readings", Align::kRight},
                           {"last reading", Align::kLeft}, {"offset", Align::kRight},
                           {"median 7 d", Align::kRight},  {"verdict", Align::kLeft}};
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];
constexpr const char* kColumnGap = "  ";

using Cells = std::vector<std::string>;

Cells CellsOf(const LinkRow& row) {
  return {row.remote.text,
          std::to_string(row.readingCount),
          LocalMinuteText(row.last.ours),
          OffsetCellText(row.last),
          row.hasMedian ? SignedSecondsText(row.median) : "-",
          VerdictText(row.verdict)};
}

// The last column is left-aligned and not padded: no line ends in blanks.
std::string TableLine(const Cells& cells, const std::vector<size_t>& widths) {
  std::string line;
  for (size_t i = 0; i < kColumnCount; ++i) {
    // The width must be no less than the cell's size, or the unsigned difference wraps to a huge
    // length. Table ensures it by taking the maximum over all lines.
    std::string padding(widths[i] - cells[i].size(), ' ');
    if (i > 0) line += kColumnGap;
    if (kColumns[i].align == Align::kRight) line += padding;
    line += cells[i];
    if (kColumns[i].align == Align::kLeft && i + 1 < kColumnCount) line += padding;
  }
  return line + "\n";
}

std::string Table(const LinksReport& report) {
  // The headers form the first line, so they count towards the widths like any row.
  std::vector<Cells> lines(1);
  for (const Column& column : kColumns) lines[0].push_back(column.header);
  for (size_t row : report.listed) lines.push_back(CellsOf(report.rows[row]));
  std::vector<size_t> widths(kColumnCount, 0);
  for (const Cells& cells : lines)
    for (size_t i = 0; i < kColumnCount; ++i) widths[i] = std::max(widths[i], cells[i].size());
  std::string table;
  for (const Cells& cells : lines) table += TableLine(cells, widths);
  return table;
}

std::string ConsensusLine(const LinksReport& report) {
  std::string newest = LocalMinuteText(report.newestOurs);
  if (!report.hasConsensus) {
    std::string remotes =
        report.consensusRemotes == 0 ? "no remote" : CountText(report.consensusRemotes, "remote", "remotes");
    return "no consensus: " + remotes + " read within 7 days of " + newest + ", and it takes " +
           std::to_string(kConsensusRemotesMin) + "\n";
  }
  return "consensus: " + SignedSecondsText(report.consensus) + " s, the median of the last offsets of " +
         std::to_string(report.consensusRemotes) + " remotes read within 7 days of " + newest + "\n";
}

std::string BestLine(const LinksReport& report) {
  if (!report.hasBest) return "best to name: none, no remote agrees with the consensus\n";
  const LinkRow& best = report.rows[report.best];
  return "best to name: " + best.remote.text + " (" + CountText(best.windowCount, "reading", "readings") +
         " within those 7 days)\n";
}

}  // namespace

std::string FormatLinksReport(const LinksReport& report) {
  // Has to come first: without rows newestOurs is 0, and the lines below would name a day around
  // 1970 as the newest reading.
  if (report.rows.empty()) return "no session in the log has a reading\n";
  std::string text = Table(report);
  if (report.notListed > 0) text += NotListedText(report.notListed, "remotes with readings");
  text += "\n" + ConsensusLine(report);
  if (report.hasConsensus) text += BestLine(report);
  return text;
}

std::string WithoutReadingText(const std::vector<LinkHistory>& histories) {
  std::vector<const LinkHistory*> remotes;
  for (const LinkHistory& history : histories)
    if (history.sessionCount > 0 && history.readingCount == 0) remotes.push_back(&history);
  if (remotes.empty()) return "";
  std::stable_sort(remotes.begin(), remotes.end(), [](const LinkHistory* a, const LinkHistory* b) {
    return AddressBefore(a->remote, b->remote);
  });
  // Guards the unsigned subtraction: with 300 remotes or fewer, more is 0 and the resize changes
  // nothing.
  size_t more = remotes.size() > kListedRemotesMax ? remotes.size() - kListedRemotesMax : 0;
  remotes.resize(remotes.size() - more);
  std::string text = "sessions without a reading:";
  for (size_t i = 0; i < remotes.size(); ++i) text += (i == 0 ? " " : ", ") + remotes[i]->remote.text;
  text += more > 0 ? ", +" + std::to_string(more) + " more\n" : "\n";
  // binkd logs: each remote's reason, as a run names it.
  for (const LinkHistory* remote : remotes)
    if (!remote->noReadingReason.empty())
      text += "  " + remote->remote.text + ": " + remote->noReadingReason + "\n";
  return text;
}
