// The links report: for every remote with a reading, how its clock stands
// against ours and against the other remotes' consensus. Computed from the
// histories alone, never from the current time, then formatted as a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/fido_address.h"
#include "links/link_history.h"

// A consensus rests on the last offsets of at least this many remotes.
constexpr size_t kConsensusRemotesMin = 3;
// A remote agrees when its last offset is this close to the consensus.
constexpr uint64_t kAgreementSeconds = 10;
// A whole number of hours off, give or take this, is a zone or daylight
// saving setting rather than a drifting clock.
constexpr uint64_t kHourSlackSeconds = 120;

enum class VerdictKind { kNone, kStale, kAgrees, kOffByHours, kDisagrees, kUnplaced };

struct Verdict {
  VerdictKind kind = VerdictKind::kNone;
  uint64_t amount = 0;  // hours of kOffByHours, seconds of kDisagrees
};

struct LinkRow {
  size_t history = 0;  // index of the remote's history
  FidoAddress remote;
  uint64_t readingCount = 0;
  LinkReading last;
  uint64_t windowCount = 0;  // readings in the window
  bool hasMedian = false;
  int64_t median = 0;  // of the offsets in the window
  Verdict verdict;
};

// The table, the picture and the metrics name at most this many remotes,
// and the line of remotes without a reading as many: a log full of
// address-shaped words (file names, a remote's own texts) would otherwise
// make them as large as the log. The consensus rests on every remote.
constexpr size_t kListedRemotesMax = 300;

struct LinksReport {
  int64_t newestOurs = 0;     // the newest reading of the log; the window ends here
  std::vector<LinkRow> rows;  // remotes with a reading, in address order
  // The rows named, in the order named: every row; or, with more than
  // kListedRemotesMax, those with the most readings, most first (ties in
  // address order), and how many more there are.
  std::vector<size_t> listed;
  size_t notListed = 0;
  size_t consensusRemotes = 0;  // remotes whose last reading is in the window
  bool hasConsensus = false;
  int64_t consensus = 0;
  bool hasBest = false;
  size_t best = 0;  // the row to name: agrees, with the most readings in the window
};

// The middle value; of an even count the mean of the two middle ones,
// rounded down. values must not be empty.
int64_t MedianOf(std::vector<int64_t> values);

// A fresh last offset against the consensus (a stale one is judged by the
// caller).
Verdict JudgeOffset(int64_t lastOffset, int64_t consensus);

// The newest ours of all histories with a reading (0 when none has one).
int64_t NewestReadingOurs(const std::vector<LinkHistory>& histories);

LinksReport ComputeLinksReport(const std::vector<LinkHistory>& histories);

// "+75", "-30", "0"
std::string SignedSecondsText(int64_t seconds);
// As of now, and where steps since moved our clock, as read in brackets, as
// chronyc shows a sample: "-1[+75]".
std::string OffsetCellText(const LinkReading& reading);
// Local time, "2026-12-23 03:12"
std::string LocalMinuteText(int64_t seconds);
// Local time with its distance from UTC, "2026-12-23T03:12:07+01:00"; in
// UTC, "...Z", where that distance is no whole number of minutes.
std::string LocalIsoText(int64_t seconds);
// "stale", "agrees", "off by 1 h", "disagrees by 29 s", "at a step back"
// (the last reading lies where a step back makes the clocks overlap, and
// the log cannot tell on which side); "-" without a verdict
std::string VerdictText(const Verdict& verdict);
// The kind alone, for machines: "stale", "agrees", "off_by_hours",
// "disagrees", "at_step_back"; empty without a verdict.
std::string VerdictWord(const Verdict& verdict);
// Whether the row's last reading counts for the consensus.
bool IsFresh(const LinkRow& row, int64_t newestOurs);
// Fresh, and placed against the steps: one of the last offsets the
// consensus is the median of.
bool CountsForConsensus(const LinkRow& row, int64_t newestOurs);

// The table, a blank line and the lines about the consensus and the remote
// to name; every line ends in a newline.
std::string FormatLinksReport(const LinksReport& report);

// "+12 more remotes with readings\n" below a list that names kListedRemotesMax.
std::string NotListedText(size_t more, const char* what);

// "sessions without a reading: 1:234/7, 2:250/3\n", in address order: the
// remotes a run finds sessions with but no reading in; empty when none; at
// most kListedRemotesMax of them, then "+N more". Under /b a line for each
// named follows with its reason ("  2:5020/7: the session was not password
// protected\n").
std::string WithoutReadingText(const std::vector<LinkHistory>& histories);
