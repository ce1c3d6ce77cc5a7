// The scan of a mailer log for the links report: every remote of the log at
// once, each followed by exactly the rules of a run that names it, so that
// the report previews what each choice of remote would do. It is fed the
// translated text block by block, as a run's scan is. A DOS log is read
// twice: once to find the addresses, once to follow them, since a remote's
// text can stand in the log (inside a longer address) before the remote is
// first named. A binkd log (/b) is read once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "links/link_history.h"
#include "search/binkd_scan.h"
#include "search/scan_targets.h"

// What a run `merol <address>` does with one remote of a DOS log.
struct DosRemote {
  bool inSession = false;
  uint64_t startPiece = 0;  // the piece that started its session
};

struct LinksScan {
  bool binkd = false;
  int pass = 1;
  std::vector<LinkHistory> histories;
  int64_t newestOurs = 0;  // of the readings added so far
  bool anyReading = false;

  // DOS logs: a run's defaults (keyword, delimiter, no end objects), the
  // addresses found by the first pass, then each one's state.
  ScanTargets targets;
  std::string pending;  // a piece begun in one block and ended in the next
  std::unordered_set<std::string> found;
  std::unordered_map<std::string, size_t> remoteIndex;  // text to history and remote
  std::vector<DosRemote> remotes;
  size_t longestText = 0;
  uint64_t pieceNumber = 0;
  std::vector<size_t> inSession;  // the remotes inside a session
  // The latest exchange line inside a session: every remote whose session
  // it falls in takes it as its session's last.
  bool exchangeSeen = false;
  uint64_t exchangePiece = 0;
  LinkReading exchange;
  std::string key;                 // for the lookups, kept to spare allocations
  std::vector<size_t> starting;   // the remotes a piece starts sessions with

  // binkd logs: the run's scan itself, handing over every ended session.
  BinkdScan binkdScan;
  std::unordered_map<std::string, size_t> binkdIndex;  // bare address to history
};

LinksScan StartLinksScan(bool binkd);
void ScanLinksBlock(LinksScan& scan, std::string_view block);
// Ends a pass over the log; true when the log is to be read once more, from
// its start.
bool EndLinksPass(LinksScan& scan);

// A run's reading as a plot point: ours as the unsigned 32-bit count the
// mailer logged, the offset as the 32-bit difference them minus ours.
LinkReading LinkReadingOf(const ExchangeReading& reading);

// The remotes' indices whose texts the piece contains, each once; only the
// addresses that the first pass found are remotes. Exposed for its test
// against a plain search for every remote.
void FindRemotesIn(LinksScan& scan, std::string_view piece, std::vector<size_t>& hits);
