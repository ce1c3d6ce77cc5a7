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

#include "base/log_text.h"
#include "links/link_history.h"
#include "links/text_index.h"
#include "links/text_search.h"
#include "search/binkd_scan.h"
#include "search/line_pieces.h"
#include "search/scan_targets.h"
#include "search/session_scan.h"

// What a run `merol <address>` does with one remote of a DOS log.
struct DosRemote {
  bool inSession = false;
  uint64_t startAt = 0;  // where the piece that started its session begins in the log
};

// Tokens remembered at most, with what they hold: the memory of one is a
// few dozen bytes.
constexpr size_t kTokensRemembered = 65536;
// Addresses are looked for in runs of address characters (digits, letters,
// ':', '/', '.', '@', '-') of at most this many.
constexpr size_t kTokenCharsMax = 1024;

// A piece inside a session, read: it ends the session, or it is an
// exchange line with its reading, or neither.
struct InsideRead {
  size_t start = 0;  // of the piece, in its block
  InsidePiece kind = InsidePiece::kOther;
  LinkReading reading;
};

// What the scan of a DOS log looks for in a block, marked for the whole
// block before the block is scanned (where the log is read on a second
// thread, there, ahead of the scan): the colons of the addresses (the scan
// goes from one to the next) and, in the second pass, the places where a
// text of the tests inside a session may stand.
struct LinksBlockMarks {
  std::vector<uint64_t> colons;
  TextMarks inside;
  // The pieces from the block's first line on that hold such a text whole,
  // each read as a piece inside a session is (earlier pieces depend on the
  // block before): the scan takes what they are from here.
  std::vector<InsideRead> insideReads;
  size_t readFrom = 0;      // the first line's start: where those pieces begin
  ExchangeReading reading;  // kept, to spare an allocation an exchange line
};

// What the marking needs of the scan: fixed for a pass, so that it can be
// done apart from the scan.
struct LinksMarking {
  bool binkd = false;
  int pass = 1;
  TextSet insideTexts;
  ScanTargets targets;
};

// The first pass over a DOS log: the addresses on its lines.
struct AddressesPass {
  std::unordered_set<std::string> found;
  std::string carry;                   // a run of address characters a block's edge cut, and what follows
  std::vector<FidoAddress> addresses;  // of one run
};

// The runs of address characters met, read once each: in the first pass
// for the addresses, in the second for the remotes whose texts they hold.
struct TokenMemory {
  std::vector<std::string> texts;
  std::vector<std::vector<size_t>> remotes;
  TextIndex index;
};

// The second pass: the addresses the first found, each a remote followed by
// the rules of a run that names it.
struct SessionsPass {
  ScanTargets targets;  // a run's defaults: keyword, delimiter, no end objects
  // Only pieces that hold an address's colon or, while a session runs, one
  // of the texts of the tests inside it can change what a run finds: the
  // scan goes from one such place to the next, as a run's scan goes from
  // one start to the next.
  TextSet insideTexts;        // chosen by the log's first block
  size_t nextInsideRead = 0;  // in the block's marks
  LinePieces pieces;
  TextIndex remoteIndex;  // text to history and remote
  std::vector<DosRemote> remotes;
  size_t longestText = 0;
  std::vector<size_t> inSession;  // the remotes inside a session
  // The latest exchange line inside a session: every remote whose session
  // it falls in takes it as its session's last (none when 0: a session
  // starts at or after 0, its exchange lines after its start).
  uint64_t exchangeAt = 0;
  LinkReading exchange;
  ExchangeReading reading;       // kept, to spare an allocation an exchange line
  std::vector<size_t> starting;  // the remotes a piece starts sessions with
};

// A binkd log, read once: the run's scan itself, handing over every ended
// session with the addresses it named.
struct BinkdPass {
  SessionScan run;
  std::unordered_map<std::string, size_t> index;  // bare address to history
};

struct LinksScan {
  bool binkd = false;
  std::string logName = kBinkdMailerLog;  // as the reasons name it
  int pass = 1;
  std::vector<LinkHistory> histories;
  int64_t newestOurs = 0;  // of the readings added so far
  bool anyReading = false;
  LogText text;  // followed in the first pass, for the step history's prints
  // The log changed while it was copied: its last line without a newline
  // is one the mailer is still writing, and is not read.
  bool lastLineUnfinished = false;

  const LinksBlockMarks* marks = nullptr;     // of the block being scanned
  LinksMarking ownMarking{false, 0, {}, {}};  // where the scan marks its blocks itself
  LinksBlockMarks ownMarks;

  TokenMemory tokens;
  AddressesPass first;
  SessionsPass second;
  BinkdPass binkdLog;
};

LinksScan StartLinksScan(bool binkd);
// The same where the run's own switches shape the reading (--consensus):
// the end objects, keyword and delimiter of a DOS log, and the offsets /a
// and /s on every reading. The names are not looked at.
LinksScan StartLinksScan(const ScanTargets& targets);
// Marks the block, then scans it.
void ScanLinksBlock(LinksScan& scan, std::string_view block);

// The same in two steps: the marking of a pass, its blocks marked, each
// block scanned by its marks. A block's marks are needed only while it is
// scanned.
LinksMarking MarkingOf(const LinksScan& scan);
void MarkLinksBlock(const LinksMarking& marking, std::string_view block, LinksBlockMarks& marks);
void ScanMarkedLinksBlock(LinksScan& scan, std::string_view block, const LinksBlockMarks& marks);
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
