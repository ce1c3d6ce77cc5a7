// What --consensus makes of the links of a mailer log, and what --links
// shows of it: each remote's last reading is a candidate, or is left out
// and why; of the candidates the links that agree (links/selection.h); and
// what the run would apply. Computed from the histories, shifted by the
// steps since, our clock at the run and lastclok.fil alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ending.h"
#include "base/log_text.h"
#include "base/records.h"
#include "links/fido_address.h"
#include "links/link_history.h"
#include "report/output.h"
#include "search/binkd_zone.h"

// The defaults of --max-age, --tolerance and --min-links here. The
// tolerance is the band the links report judges agreement by.
constexpr int32_t kConsensusMaxAgeSeconds = 86400;
constexpr int32_t kConsensusToleranceSeconds = 10;
constexpr int32_t kConsensusLinksMin = 3;
// Readings are whole seconds: a consensus within one second of our clock
// is no change.
constexpr int64_t kReadingResolutionSeconds = 1;

enum class LinkState {
  kUsed,         // in the set that agrees
  kDisagrees,    // a candidate outside it
  kCandidate,    // a candidate, where no set was chosen
  kSameReading,  // the reading of another address of the same session: counted once, by that one
  kStale,        // read longer ago than --max-age
  kBeforeStep,   // taken before the last step
  kAtStepBack,   // where a step back makes the clocks overlap, and the log cannot tell
  kApplied,      // lastclok.fil holds it: applied already
  kNoReading     // sessions, but none that gives a reading
};

struct ConsensusLink {
  FidoAddress remote;
  LinkState state = LinkState::kNoReading;
  LinkReading last;    // its last reading, as of now; with one
  uint64_t apart = 0;  // kDisagrees: seconds from the change
  std::string reason;  // kNoReading: why
  std::string sameAs;  // kSameReading: the address whose reading counts
};

enum class ConsensusOutcome {
  kStep,        // the clock is to move by the change
  kAgree,       // the change is within the readings' resolution
  kNoMajority,  // the largest set holds half the candidates or fewer
  kTooFew,      // fewer candidates, or a set of fewer links, than --min-links
  kNothingNew,  // no candidate, and a reading taken before the last step or applied
  kZoneDiffers  // binkd wrote its prefixes in another zone than TZ gives here: no reading counts
};

struct Consensus {
  std::vector<ConsensusLink> links;  // in address order
  ConsensusOutcome outcome = ConsensusOutcome::kTooFew;
  size_t candidates = 0;  // readings, each session's once
  size_t agreeing = 0;
  int64_t change = 0;  // kStep, kAgree: the median of the set
  int32_t maxAgeSeconds = kConsensusMaxAgeSeconds;
  int32_t toleranceSeconds = kConsensusToleranceSeconds;
  size_t linksMin = kConsensusLinksMin;
  std::string zone;  // kZoneDiffers: how the zones differ
};

struct ConsensusBasis {
  int32_t now = 0;  // our clock at the run
  // lastclok.fil's value, where it has one and there is no step history:
  // the reading it holds was applied.
  std::optional<int32_t> record;
  LongOptions options;  // --max-age, --tolerance, --min-links
};

Consensus ChooseConsensus(const std::vector<LinkHistory>& histories, const ConsensusBasis& basis);

// Why no set was chosen, in chrony's words: "no majority: 2 of 4 links
// agree", "not enough links: 2 read within 24 h, 3 needed".
std::string NoConsensusText(const Consensus& consensus);

// What the run would apply: the change as a reading, lastclok.fil given the
// newest them of the set, the system log's "the consensus of 3 links
// (2:250/1, 2:250/5, 2:250/7)", every link used. kStep and kAgree only.
Application ApplicationOf(const Consensus& consensus, const std::string& logName, const ReachPrint& reach);

// The links a table or a list names: every one; or, with more than
// kListedRemotesMax, those used first, then the other candidates, then the
// rest, and how many more there are. In address order.
struct ListedLinks {
  std::vector<size_t> links;
  size_t more = 0;
};
ListedLinks ListLinks(const Consensus& consensus);

// The links as chronyc sources lists its sources, a mark first (* used, x
// disagrees, ? left out), then what became of it, and under it the line of
// the outcome; every line ends in a newline.
std::string ConsensusTable(const Consensus& consensus);
std::string ConsensusLine(const Consensus& consensus);
// The same for the activity log: one record a link, "+" used, "-" not, and
// the outcome.
std::string ConsensusRecords(const Consensus& consensus);
// The state in words, "used", "disagrees by 29 s", "stale"...; and for
// machines, "used", "disagrees", "stale", "before_last_step"...
std::string LinkStateText(const ConsensusLink& link);
std::string LinkStateWord(LinkState state);
std::string ConsensusOutcomeWord(ConsensusOutcome outcome);

// A run's report of it, below the run's console stamp, unless /q: the
// start time as a run shows it, the links and, where a set was chosen,
// the consensus; with /L the same as records.
void ReportConsensus(const Consensus& consensus, int32_t startTime, Output& out);
// Without a set the run ends: no consensus (3), told on stderr also under
// /q and to the system log as a notice, in chrony's words; or nothing new
// (5), in the DOS texts, `record` being lastclok.fil's value.
RunEnd EndWithoutConsensus(const Consensus& consensus, int32_t record, Output& out);
// Under /b, where the log's time of change shows that binkd wrote its
// prefixes in another zone than TZ gives here, no reading counts: no set.
void RefuseWhereZonesDiffer(Consensus& consensus, const LogEnding& ending, const std::string& logName);
