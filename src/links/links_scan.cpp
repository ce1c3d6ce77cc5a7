#include "links/links_scan.h"

#include <algorithm>
#include <cstring>

#include "base/numbers.h"
#include "base/records.h"
#include "base/vector_kernels.h"
#include "links/fido_address.h"
#include "links/text_index.h"
#include "links/text_search.h"
#include "search/session_scan.h"

namespace {

void FindAddressesIn(LinksScan& scan, std::string_view piece) {
  FindFidoAddresses(piece, scan.first.addresses);
  for (FidoAddress& address : scan.first.addresses) scan.first.found.insert(std::move(address.text));
}

// The run of address characters around the colon, within the piece, and the
// character behind it (a '_' there makes a domain no domain): the addresses
// it holds, and the remotes' texts, depend on nothing else.
std::string_view TokenAt(std::string_view piece, size_t colon, size_t& tokenEnd) {
  size_t from = colon;
  tokenEnd = colon + 1;
  while (from > 0 && IsAddressChar(piece[from - 1])) --from;
  while (tokenEnd < piece.size() && IsAddressChar(piece[tokenEnd])) ++tokenEnd;
  return piece.substr(from, std::min(tokenEnd + 1, piece.size()) - from);
}

size_t TokenEntry(const LinksScan& scan, std::string_view token, uint64_t& hash) {
  hash = WholeTextHash(token);
  return FindInIndex(scan.tokens.index, hash,
                     [&](size_t entry) { return SameText(scan.tokens.texts[entry], token); });
}

// Kept while there is room: a log of endless distinct tokens is still read,
// only without the memory of them.
bool RememberToken(LinksScan& scan, uint64_t hash, std::string_view token, std::vector<size_t> remotes) {
  if (scan.tokens.texts.size() == kTokensRemembered) return false;
  AddToIndex(scan.tokens.index, hash, scan.tokens.texts.size());
  scan.tokens.texts.emplace_back(token);
  scan.tokens.remotes.push_back(std::move(remotes));
  return true;
}

// Most addresses stand in the log again and again: each token is read once.
void FindAddressesInToken(LinksScan& scan, std::string_view token) {
  if (token.size() > kTokenCharsMax + 1) return;
  uint64_t hash = 0;
  if (TokenEntry(scan, token, hash) != std::string_view::npos) return;
  FindAddressesIn(scan, token);
  RememberToken(scan, hash, token, {});
}

// A text that begins in a zone and grows a character at a time.
struct Candidate {
  size_t from = 0, end = 0;
  uint64_t hash = kTextHashStart;
};

void AddHit(std::vector<size_t>& hits, size_t remote) {
  if (std::find(hits.begin(), hits.end(), remote) == hits.end()) hits.push_back(remote);
}

void LookUp(LinksScan& scan, std::string_view piece, const Candidate& c, std::vector<size_t>& hits) {
  std::string_view text = piece.substr(c.from, c.end - c.from);
  size_t remote = FindInIndex(scan.second.remoteIndex, c.hash, [&](size_t entry) {
    return SameText(scan.histories[entry].remote.text, text);
  });
  if (remote != std::string_view::npos) AddHit(hits, remote);
}

// The texts that begin at `from`, in the zone, and could be a remote's:
// "2:250/1" stands in "2:250/10", "2:250/1.3" and "2:250/1@fidonet", and
// a remote's text is a whole address, at most the longest remote's length.
void LookUpFrom(LinksScan& scan, std::string_view piece, size_t from, size_t nodeStart, size_t nodeEnd,
                std::vector<size_t>& hits) {
  const size_t reach = std::min(piece.size(), from + scan.second.longestText);
  Candidate c{from, from, kTextHashStart};
  auto step = [&] {
    c.hash = TextHashStep(c.hash, piece[c.end]);
    ++c.end;
  };
  auto stepAndLookUp = [&] {
    step();
    LookUp(scan, piece, c, hits);
  };
  while (c.end < nodeStart) step();
  while (c.end < std::min({nodeEnd, nodeStart + kAddressPartDigits, reach})) stepAndLookUp();
  if (nodeEnd - nodeStart > kAddressPartDigits || c.end < nodeEnd) return;
  size_t pointStart = PointStartAt(piece, c.end);
  if (pointStart != std::string_view::npos) {
    size_t pointEnd = DigitsEnd(piece, pointStart);
    step();
    while (c.end < std::min({pointEnd, pointStart + kAddressPartDigits, reach})) stepAndLookUp();
    if (pointEnd - pointStart > kAddressPartDigits || c.end < pointEnd) return;
  }
  if (DomainStartAt(piece, c.end) != std::string_view::npos) {
    step();
    while (c.end < reach && IsDomainChar(piece[c.end])) stepAndLookUp();
  }
}

void FindRemotesInToken(LinksScan& scan, std::string_view token, std::vector<size_t>& hits) {
  uint64_t hash = 0;
  size_t entry = TokenEntry(scan, token, hash);
  if (entry == std::string_view::npos) {
    std::vector<size_t> remotes;
    FindRemotesIn(scan, token, remotes);
    for (size_t remote : remotes) AddHit(hits, remote);
    RememberToken(scan, hash, token, std::move(remotes));
    return;
  }
  for (size_t remote : scan.tokens.remotes[entry]) AddHit(hits, remote);
}

// The remotes whose texts hold the colon of the piece as their zone's end.
void LookUpAtColon(LinksScan& scan, std::string_view piece, size_t colon, std::vector<size_t>& hits) {
  size_t nodeStart = 0, nodeEnd = 0;
  if (scan.histories.empty() || !NodeAfterZone(piece, colon, nodeStart, nodeEnd)) return;
  for (size_t zone = 1; zone <= std::min(colon, kAddressPartDigits) && IsDigit(piece[colon - zone]); ++zone)
    LookUpFrom(scan, piece, colon - zone, nodeStart, nodeEnd, hits);
}

void AddLinkReading(LinksScan& scan, size_t index, const LinkReading& reading, uint64_t rank) {
  scan.newestOurs = scan.anyReading ? std::max(scan.newestOurs, reading.ours) : reading.ours;
  scan.anyReading = true;
  AddReading(scan.histories[index], reading, scan.newestOurs, rank);
}

// An end marker ends every running session at once; each takes the latest
// exchange line when it came after its start.
void EndSessions(LinksScan& scan) {
  for (size_t index : scan.second.inSession) {
    DosRemote& remote = scan.second.remotes[index];
    remote.inSession = false;
    if (scan.second.exchangeAt > remote.startAt)
      AddLinkReading(scan, index, scan.second.exchange, scan.second.exchangeAt);
  }
  scan.second.inSession.clear();
}

InsideRead ReadInside(const ScanTargets& targets, std::string_view piece, bool startsLine,
                      ExchangeReading& reading) {
  InsideRead read;
  read.kind = ReadInsidePiece(targets, piece, startsLine, reading);
  if (read.kind == InsidePiece::kExchangeLine) read.reading = LinkReadingOf(reading);
  return read;
}

// `known`: the piece as the marking read it, or null.
void ReadInsideSessions(LinksScan& scan, std::string_view piece, uint64_t pieceAt, bool startsLine,
                        const InsideRead* known) {
  InsideRead read = known ? *known : ReadInside(scan.second.targets, piece, startsLine, scan.second.reading);
  if (read.kind == InsidePiece::kEndsSession) {
    EndSessions(scan);
  } else if (read.kind == InsidePiece::kExchangeLine) {
    scan.second.exchangeAt = pieceAt;
    scan.second.exchange = read.reading;
    scan.second.exchange.at = pieceAt;
  }
}

// The starts are judged by the states before the piece: a piece that ends
// a remote's session does not start it again, but starts the others'.
// `starting` holds the remotes whose texts the piece contains.
void StepSessions(LinksScan& scan, std::string_view piece, uint64_t pieceAt, bool startsLine,
                  bool mayEndOrExchange, const InsideRead* known = nullptr) {
  scan.second.starting.erase(
      std::remove_if(scan.second.starting.begin(), scan.second.starting.end(),
                     [&](size_t index) { return scan.second.remotes[index].inSession; }),
      scan.second.starting.end());
  if (!scan.second.inSession.empty() && mayEndOrExchange)
    ReadInsideSessions(scan, piece, pieceAt, startsLine, known);
  for (size_t index : scan.second.starting) {
    DosRemote& remote = scan.second.remotes[index];
    remote.inSession = true;
    remote.startAt = pieceAt;
    CountSession(scan.histories[index]);
    scan.second.inSession.push_back(index);
  }
}

// A piece that two blocks hold between them: looked at whole.
void ScanDosPiece(LinksScan& scan, std::string_view piece, uint64_t pieceAt) {
  scan.second.starting.clear();
  FindRemotesIn(scan, piece, scan.second.starting);
  StepSessions(scan, piece, pieceAt, scan.second.pieces.pendingStartsLine, true);
}

// Where the next address's colon is: every address has a slash with a
// digit either side, which is rare in a log, unlike a colon (a time of day
// has two). The marks hold the colons found from the block's start; one
// found from a later place is one of them, after that place.
size_t NextAddressColon(const LinksScan& scan, size_t from) { return NextMark(scan.marks->colons, from + 1); }

void MarkColon(std::vector<uint64_t>& colons, std::string_view block, size_t slash) {
  size_t colon = ColonOfNet(block, 0, slash);
  if (colon != std::string_view::npos) colons[colon / 64] |= uint64_t{1} << (colon % 64);
}

void MarkAddressColons(std::string_view block, std::vector<uint64_t>& colons) {
  std::vector<uint64_t> slashes(block.size() / 64 + 1, 0);
  MarkAddressSlashes(block, slashes);
  colons.assign(slashes.size(), 0);
  for (size_t slash = NextMark(slashes, 0); slash != std::string_view::npos;
       slash = NextMark(slashes, slash + 1))
    MarkColon(colons, block, slash);
}

TextHit NextInsideText(const LinksScan& scan, size_t from) {
  return NextMarkedText(scan.second.insideTexts, scan.marks->inside, from);
}

// The first piece at or after `from` that the marking read, if any.
const InsideRead* NextInsideRead(LinksScan& scan, size_t from) {
  const std::vector<InsideRead>& reads = scan.marks->insideReads;
  size_t& next = scan.second.nextInsideRead;
  while (next < reads.size() && reads[next].start < from) ++next;
  return next < reads.size() ? &reads[next] : nullptr;
}

// What the marking read of the piece that starts there, if it did.
const InsideRead* InsideReadAt(LinksScan& scan, size_t start) {
  const InsideRead* read = NextInsideRead(scan, start);
  return read && read->start == start ? read : nullptr;
}

// Where a piece may hold a text of the tests inside a session: before the
// block's first line start, where the text stands; from there on, the start
// of the next piece the marking found to hold one.
size_t NextInsidePlace(LinksScan& scan, size_t from) {
  if (from < scan.marks->readFrom) {
    size_t at = NextInsideText(scan, from).at;
    if (at < scan.marks->readFrom) return at;
  }
  const InsideRead* read = NextInsideRead(scan, from);
  return read ? read->start : std::string_view::npos;
}

size_t NextPlaceThatMatters(LinksScan& scan, size_t from) {
  size_t next = NextAddressColon(scan, from);
  if (scan.second.inSession.empty()) return next;
  return std::min(next, NextInsidePlace(scan, from));
}

// Whether the piece [start, end) of the block holds one of the texts of the
// tests inside a session whole; `known` is then what the marking read of it,
// if it read the piece.
bool HoldsInsideText(LinksScan& scan, size_t start, size_t end, const InsideRead*& known) {
  known = nullptr;
  if (start >= scan.marks->readFrom) return (known = InsideReadAt(scan, start)) != nullptr;
  for (TextHit text = NextInsideText(scan, start); text.at < end; text = NextInsideText(scan, text.at + 1))
    if (text.at + text.length <= end) return true;
  return false;
}

// The pieces that the marking reads: from the block's first line start on,
// the pieces are the same whatever the pieces before it.
void ReadInsidePieces(const LinksMarking& marking, std::string_view block, LinksBlockMarks& marks) {
  marks.insideReads.clear();
  const char* newline = static_cast<const char*>(std::memchr(block.data(), '\n', block.size()));
  marks.readFrom = newline ? static_cast<size_t>(newline - block.data()) + 1 : block.size() + 1;
  size_t start = marks.readFrom;
  for (TextHit text = NextMarkedText(marking.insideTexts, marks.inside, start);
       text.at != std::string_view::npos;) {
    start = PieceStartOf(block, start, text.at);
    size_t length = CompletePieceLength(block.substr(start));
    if (length == 0) return;
    if (text.at + text.length > start + length) {
      text = NextMarkedText(marking.insideTexts, marks.inside, text.at + 1);
      continue;
    }
    // From the first line start on, the byte before a piece is in the block.
    InsideRead read =
        ReadInside(marking.targets, block.substr(start, length), block[start - 1] == '\n', marks.reading);
    read.start = start;
    marks.insideReads.push_back(read);
    start += length;
    text = NextMarkedText(marking.insideTexts, marks.inside, start);
  }
}

// A piece of the block, where the block's search found its colons and texts.
void ScanPieceOfBlock(LinksScan& scan, std::string_view block, size_t start, size_t length, uint64_t at) {
  std::string_view piece = block.substr(start, length);
  size_t end = start + length;
  scan.second.starting.clear();
  size_t tokenEnd = 0;
  for (size_t colon = NextAddressColon(scan, start); colon < end; colon = NextAddressColon(scan, colon + 1)) {
    if (colon - start < tokenEnd) continue;  // in the token just read
    FindRemotesInToken(scan, TokenAt(piece, colon - start, tokenEnd), scan.second.starting);
  }
  const InsideRead* known = nullptr;
  bool mayEndOrExchange = !scan.second.inSession.empty() && HoldsInsideText(scan, start, end, known);
  StepSessions(scan, piece, at, PieceStartsLine(scan.second.pieces, block, start), mayEndOrExchange, known);
}

// The first pass: the addresses on the log's lines, whole lines and not the
// pieces a run reads, so that no address cut at a piece's edge counts as one
// (an address a piece's edge cuts starts no session of a run at all). A run
// of address characters that a block's edge cuts waits for the next block.
void FindAddressesInBlock(LinksScan& scan, std::string_view block) {
  size_t at = 0;
  if (!scan.first.carry.empty()) {
    while (at < block.size() && IsAddressChar(block[at])) ++at;
    size_t take = std::min(at + 1, block.size());
    if (scan.first.carry.size() <= kTokenCharsMax)
      scan.first.carry.append(block.data(), std::min(take, kTokenCharsMax + 2));
    if (at == block.size()) return;
    FindAddressesInToken(scan, scan.first.carry);
    scan.first.carry.clear();
  }
  size_t tail = block.size();
  while (tail > at && IsAddressChar(block[tail - 1])) --tail;
  for (size_t colon = NextAddressColon(scan, at); colon < tail; colon = NextAddressColon(scan, colon + 1)) {
    size_t tokenEnd = 0;
    std::string_view token = TokenAt(block, colon, tokenEnd);
    FindAddressesInToken(scan, token);
    colon = tokenEnd - 1;
  }
  scan.first.carry.assign(block.data() + tail, std::min(block.size() - tail, kTokenCharsMax + 2));
}

// The second pass as the piece driver's reader: only pieces that hold an
// address's colon or, while a session runs, a text of the tests inside it
// can change what a run finds.
struct SessionsReader {
  LinksScan& scan;
};

size_t NextPlace(SessionsReader& r, std::string_view, size_t from) {
  return NextPlaceThatMatters(r.scan, from);
}

void ReadPiece(SessionsReader& r, std::string_view block, size_t start, size_t length, uint64_t at) {
  ScanPieceOfBlock(r.scan, block, start, length, at);
}

void ReadCarriedPiece(SessionsReader& r, std::string_view piece, uint64_t at) {
  ScanDosPiece(r.scan, piece, at);
}

void PassOver(SessionsReader&, std::string_view) {}

void ScanDosBlock(LinksScan& scan, std::string_view block) {
  scan.second.nextInsideRead = 0;
  SessionsReader reader{scan};
  CutPieces(scan.second.pieces, block, reader);
}

// In a stable order: the histories' order does not depend on the hashing.
void PrepareRemotes(LinksScan& scan) {
  std::vector<std::string> texts(scan.first.found.begin(), scan.first.found.end());
  scan.first.found = {};
  std::sort(texts.begin(), texts.end());
  for (const std::string& text : texts) {
    LinkHistory history;
    history.remote = *ParseFidoAddress(text);
    scan.histories.push_back(std::move(history));
    scan.second.longestText = std::max(scan.second.longestText, text.size());
  }
  scan.second.remotes.assign(scan.histories.size(), DosRemote{});
  for (size_t i = 0; i < scan.histories.size(); ++i)
    AddToIndex(scan.second.remoteIndex, TextHash(scan.histories[i].remote.text), i);
  scan.tokens = TokenMemory{};
}

// A run names a binkd remote by its bare address, which matches it in every
// domain.
bool BinkdRemote(LinksScan& scan, const std::string& address, size_t& index) {
  auto at = scan.binkdLog.index.find(address);
  if (at != scan.binkdLog.index.end()) {
    index = at->second;
    return true;
  }
  std::optional<FidoAddress> parsed = ParseFidoAddress(address);
  if (!parsed) return false;
  index = scan.histories.size();
  LinkHistory history;
  history.remote = *parsed;
  scan.histories.push_back(std::move(history));
  scan.binkdLog.index.emplace(address, index);
  return true;
}

// A session gives its reading to every remote it named; the run takes the
// reading of the latest TIME line, so that line ranks it.
void TakeEndedSessions(LinksScan& scan) {
  std::vector<std::string> bare;
  for (const BinkpSession& session : TakeSessionsEnded(scan.binkdLog.run)) {
    bool givesReading = GivesReading(session);
    LinkReading reading;
    const ScanTargets& targets = scan.second.targets;
    if (givesReading)
      reading = LinkReadingOf(ReadingOfSession(session, targets.addSeconds, targets.subtractSeconds));
    bare.clear();
    for (const std::string& address : session.named) {
      std::string remote = address.substr(0, address.find('@'));
      if (std::find(bare.begin(), bare.end(), remote) == bare.end()) bare.push_back(std::move(remote));
    }
    for (const std::string& address : bare) {
      size_t index = 0;
      if (!BinkdRemote(scan, address, index)) continue;
      CountSession(scan.histories[index]);
      if (givesReading)
        AddLinkReading(scan, index, reading, session.timeLine);
      else
        scan.histories[index].noReadingReason = NoReadingReason(session, address, scan.logName);
    }
  }
}

}  // namespace

LinkReading LinkReadingOf(const ExchangeReading& reading) {
  LinkReading point;
  point.ours = static_cast<int64_t>(static_cast<uint32_t>(reading.ours));
  point.offset = Sub32(reading.them, reading.ours);
  point.at = reading.at;
  return point;
}

void FindRemotesIn(LinksScan& scan, std::string_view piece, std::vector<size_t>& hits) {
  for (size_t colon = piece.find(':'); colon != std::string_view::npos; colon = piece.find(':', colon + 1))
    LookUpAtColon(scan, piece, colon, hits);
}

LinksScan StartLinksScan(bool binkd) {
  // What a run with no switch but the remote looks for.
  ScanTargets targets = ScanTargetsOf(SwitchTable{}, SearchObjects{});
  targets.binkd = binkd;
  return StartLinksScan(targets);
}

LinksScan StartLinksScan(const ScanTargets& targets) {
  LinksScan scan;
  scan.binkd = targets.binkd;
  scan.second.targets = targets;
  scan.second.targets.names.clear();
  scan.second.targets.nameMatched = false;
  // Names none: the report takes every session.
  if (scan.binkd) scan.binkdLog.run = StartScan(scan.second.targets);
  scan.second.pieces.pending.reserve(kLinePieceChars);
  return scan;
}

void ScanLinksBlock(LinksScan& scan, std::string_view block) {
  if (scan.ownMarking.pass != scan.pass) scan.ownMarking = MarkingOf(scan);
  MarkLinksBlock(scan.ownMarking, block, scan.ownMarks);
  ScanMarkedLinksBlock(scan, block, scan.ownMarks);
}

LinksMarking MarkingOf(const LinksScan& scan) {
  LinksMarking marking;
  marking.binkd = scan.binkd;
  marking.pass = scan.pass;
  if (scan.pass == 2) {
    marking.insideTexts = scan.second.insideTexts;
    marking.targets = scan.second.targets;
  }
  return marking;
}

void MarkLinksBlock(const LinksMarking& marking, std::string_view block, LinksBlockMarks& marks) {
  if (marking.binkd) return;
  MarkAddressColons(block, marks.colons);
  if (marking.pass == 1) return;
  MarkTexts(marking.insideTexts, block, marks.inside);
  ReadInsidePieces(marking, block, marks);
}

void ScanMarkedLinksBlock(LinksScan& scan, std::string_view block, const LinksBlockMarks& marks) {
  if (scan.pass == 1 || scan.binkd) FollowText(scan.text, block);
  if (scan.binkd) {
    ScanBlock(scan.binkdLog.run, block);
    TakeEndedSessions(scan);
    return;
  }
  scan.marks = &marks;
  if (scan.pass == 1) {
    // Texts are tested by the characters rarest in the log: chosen once,
    // before the marking of the second pass needs them.
    if (scan.second.insideTexts.texts.empty())
      scan.second.insideTexts = MakeTextSet(TextsOfInsideTests(scan.second.targets), block);
    FindAddressesInBlock(scan, block);
  } else {
    ScanDosBlock(scan, block);
  }
  scan.marks = nullptr;
}

bool EndLinksPass(LinksScan& scan) {
  if (scan.binkd) {
    scan.binkdLog.run.lastLineUnfinished = scan.lastLineUnfinished;
    FinishScan(scan.binkdLog.run);
    TakeEndedSessions(scan);
    return false;
  }
  if (scan.pass == 1) {
    FindAddressesInToken(scan, scan.first.carry);
    scan.first.carry.clear();
    PrepareRemotes(scan);
    scan.pass = 2;
    return !scan.second.remotes.empty();
  }
  // A last piece without its newline is read like any other, unless the
  // mailer was still writing it.
  if (!scan.second.pieces.pending.empty() && !scan.lastLineUnfinished)
    ScanDosPiece(scan, scan.second.pieces.pending, scan.second.pieces.pendingAt);
  EndSessions(scan);
  return false;
}
