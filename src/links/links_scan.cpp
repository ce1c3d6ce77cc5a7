#include "links/links_scan.h"

#include <algorithm>
#include <cstring>

#include "base/numbers.h"
#include "base/records.h"
#include "links/fido_address.h"
#include "search/session_scan.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDomainChar(char c) { return IsDigit(c) || IsLetter(c) || c == '.' || c == '-'; }

// The pieces of a block as a run's scan reads them: a piece begun in one
// block is completed by the next.
template <typename OnPiece>
void ForEachPiece(std::string& pending, std::string_view block, OnPiece&& onPiece) {
  size_t at = 0;
  if (!pending.empty()) {
    at = ExtendPendingPiece(pending, block);
    if (!PieceIsComplete(pending)) return;
    onPiece(std::string_view(pending));
    pending.clear();
  }
  while (at < block.size()) {
    size_t length = CompletePieceLength(block.substr(at));
    if (length == 0) break;
    onPiece(block.substr(at, length));
    at += length;
  }
  pending.assign(block.data() + at, block.size() - at);
}

// A last piece without its newline is read like any other.
template <typename OnPiece>
void FinishPieces(std::string& pending, OnPiece&& onPiece) {
  if (!pending.empty()) onPiece(std::string_view(pending));
  pending.clear();
}

size_t DigitsEnd(std::string_view piece, size_t at) {
  while (at < piece.size() && IsDigit(piece[at])) ++at;
  return at;
}

// Where the net and the node of an address whose zone ends at the colon
// stand: "250/1" after "2:". False when none can.
bool NetAndNodeAt(std::string_view piece, size_t colon, size_t& nodeStart, size_t& nodeEnd) {
  if (colon == 0 || !IsDigit(piece[colon - 1])) return false;
  size_t slash = DigitsEnd(piece, colon + 1);
  if (slash == colon + 1 || slash - colon - 1 > kAddressPartDigits || slash >= piece.size() || piece[slash] != '/')
    return false;
  nodeStart = slash + 1;
  nodeEnd = DigitsEnd(piece, nodeStart);
  return nodeEnd > nodeStart;
}

// Calls onColon for every colon of the piece that may end an address's zone.
template <typename OnColon>
void ForEachAddressColon(std::string_view piece, OnColon&& onColon) {
  const char* data = piece.data();
  size_t at = 0;
  while (at < piece.size()) {
    const void* hit = std::memchr(data + at, ':', piece.size() - at);
    if (!hit) return;
    size_t colon = static_cast<size_t>(static_cast<const char*>(hit) - data);
    size_t nodeStart = 0, nodeEnd = 0;
    if (NetAndNodeAt(piece, colon, nodeStart, nodeEnd)) onColon(colon, nodeStart, nodeEnd);
    at = colon + 1;
  }
}

void FindAddressesIn(LinksScan& scan, std::string_view piece) {
  bool any = false;
  ForEachAddressColon(piece, [&](size_t, size_t, size_t) { any = true; });
  if (!any) return;
  for (FidoAddress& address : FindFidoAddresses(piece)) scan.found.insert(std::move(address.text));
}

void LookUp(LinksScan& scan, std::string_view piece, size_t from, size_t to, std::vector<size_t>& hits) {
  scan.key.assign(piece.data() + from, to - from);
  auto at = scan.remoteIndex.find(scan.key);
  if (at != scan.remoteIndex.end() && std::find(hits.begin(), hits.end(), at->second) == hits.end())
    hits.push_back(at->second);
}

// The texts that begin at `from`, in the zone, and could be a remote's:
// "2:250/1" stands in "2:250/10", "2:250/1.3" and "2:250/1@fidonet", and
// a remote's text is a whole address, at most the longest remote's length.
void LookUpFrom(LinksScan& scan, std::string_view piece, size_t from, size_t nodeStart, size_t nodeEnd,
                std::vector<size_t>& hits) {
  const size_t reach = std::min(piece.size(), from + scan.longestText);
  for (size_t end = nodeStart + 1; end <= std::min({nodeEnd, nodeStart + kAddressPartDigits, reach}); ++end)
    LookUp(scan, piece, from, end, hits);
  if (nodeEnd - nodeStart > kAddressPartDigits) return;
  size_t at = nodeEnd;
  if (at + 1 < piece.size() && piece[at] == '.' && IsDigit(piece[at + 1])) {
    size_t pointEnd = DigitsEnd(piece, at + 1);
    for (size_t end = at + 2; end <= std::min({pointEnd, at + 1 + kAddressPartDigits, reach}); ++end)
      LookUp(scan, piece, from, end, hits);
    if (pointEnd - at - 1 > kAddressPartDigits) return;
    at = pointEnd;
  }
  if (at + 1 < piece.size() && piece[at] == '@' && IsLetter(piece[at + 1]))
    for (size_t end = at + 2; end <= reach && IsDomainChar(piece[end - 1]); ++end) LookUp(scan, piece, from, end, hits);
}

void AddLinkReading(LinksScan& scan, size_t index, const LinkReading& reading, uint64_t rank) {
  scan.newestOurs = scan.anyReading ? std::max(scan.newestOurs, reading.ours) : reading.ours;
  scan.anyReading = true;
  AddReading(scan.histories[index], reading, scan.newestOurs, rank);
}

// An end marker ends every running session at once; each takes the latest
// exchange line when it came after its start.
void EndSessions(LinksScan& scan) {
  for (size_t index : scan.inSession) {
    DosRemote& remote = scan.remotes[index];
    remote.inSession = false;
    if (scan.exchangeSeen && scan.exchangePiece > remote.startPiece)
      AddLinkReading(scan, index, scan.exchange, scan.exchangePiece);
  }
  scan.inSession.clear();
}

void ReadInsideSessions(LinksScan& scan, std::string_view piece) {
  ExchangeReading reading;
  InsidePiece kind = ReadInsidePiece(scan.targets, piece, reading);
  if (kind == InsidePiece::kEndsSession) {
    EndSessions(scan);
  } else if (kind == InsidePiece::kExchangeLine) {
    scan.exchangeSeen = true;
    scan.exchangePiece = scan.pieceNumber;
    scan.exchange = LinkReadingOf(reading);
  }
}

// The starts are judged by the states before the piece: a piece that ends
// a remote's session does not start it again, but starts the others'.
void ScanDosPiece(LinksScan& scan, std::string_view piece) {
  ++scan.pieceNumber;
  scan.starting.clear();
  FindRemotesIn(scan, piece, scan.starting);
  scan.starting.erase(std::remove_if(scan.starting.begin(), scan.starting.end(),
                                     [&](size_t index) { return scan.remotes[index].inSession; }),
                      scan.starting.end());
  if (!scan.inSession.empty()) ReadInsideSessions(scan, piece);
  for (size_t index : scan.starting) {
    DosRemote& remote = scan.remotes[index];
    remote.inSession = true;
    remote.startPiece = scan.pieceNumber;
    CountSession(scan.histories[index]);
    scan.inSession.push_back(index);
  }
}

void ScanPiece(LinksScan& scan, std::string_view piece) {
  if (scan.pass == 1)
    FindAddressesIn(scan, piece);
  else
    ScanDosPiece(scan, piece);
}

// In a stable order: the histories' order does not depend on the hashing.
void PrepareRemotes(LinksScan& scan) {
  std::vector<std::string> texts(scan.found.begin(), scan.found.end());
  scan.found = {};
  std::sort(texts.begin(), texts.end());
  for (const std::string& text : texts) {
    LinkHistory history;
    history.remote = *ParseFidoAddress(text);
    scan.remoteIndex.emplace(text, scan.histories.size());
    scan.histories.push_back(std::move(history));
    scan.longestText = std::max(scan.longestText, text.size());
  }
  scan.remotes.assign(scan.histories.size(), DosRemote{});
}

// A run names a binkd remote by its bare address, which matches it in every
// domain.
bool BinkdRemote(LinksScan& scan, const std::string& address, size_t& index) {
  auto at = scan.binkdIndex.find(address);
  if (at != scan.binkdIndex.end()) {
    index = at->second;
    return true;
  }
  std::optional<FidoAddress> parsed = ParseFidoAddress(address);
  if (!parsed) return false;
  index = scan.histories.size();
  LinkHistory history;
  history.remote = *parsed;
  scan.histories.push_back(std::move(history));
  scan.binkdIndex.emplace(address, index);
  return true;
}

// A session gives its reading to every remote it named; the run takes the
// reading of the latest TIME line, so that line ranks it.
void TakeEndedSessions(LinksScan& scan) {
  for (const BinkdSession& session : scan.binkdScan.ended) {
    bool givesReading = GivesReading(session);
    LinkReading reading;
    if (givesReading) reading = LinkReadingOf(ReadingOfSession(session, 0, 0));
    for (const std::string& address : session.named) {
      size_t index = 0;
      if (!BinkdRemote(scan, address, index)) continue;
      CountSession(scan.histories[index]);
      if (givesReading) AddLinkReading(scan, index, reading, session.timeLine);
    }
  }
  scan.binkdScan.ended.clear();
}

}  // namespace

LinkReading LinkReadingOf(const ExchangeReading& reading) {
  LinkReading point;
  point.ours = static_cast<int64_t>(static_cast<uint32_t>(reading.ours));
  point.offset = Sub32(reading.them, reading.ours);
  return point;
}

void FindRemotesIn(LinksScan& scan, std::string_view piece, std::vector<size_t>& hits) {
  if (scan.remoteIndex.empty()) return;
  ForEachAddressColon(piece, [&](size_t colon, size_t nodeStart, size_t nodeEnd) {
    for (size_t zone = 1; zone <= std::min(colon, kAddressPartDigits) && IsDigit(piece[colon - zone]); ++zone)
      LookUpFrom(scan, piece, colon - zone, nodeStart, nodeEnd, hits);
  });
}

LinksScan StartLinksScan(bool binkd) {
  LinksScan scan;
  scan.binkd = binkd;
  // What a run with no switch but the remote looks for.
  scan.targets = ScanTargetsOf(SwitchTable{}, SearchObjects{});
  if (binkd) {
    scan.binkdScan = StartBinkdScan(ScanTargets{});
    scan.binkdScan.keepEnded = true;
  }
  scan.pending.reserve(kLinePieceChars);
  return scan;
}

void ScanLinksBlock(LinksScan& scan, std::string_view block) {
  if (scan.binkd) {
    ScanBinkdBlock(scan.binkdScan, block);
    TakeEndedSessions(scan);
    return;
  }
  ForEachPiece(scan.pending, block, [&](std::string_view piece) { ScanPiece(scan, piece); });
}

bool EndLinksPass(LinksScan& scan) {
  if (scan.binkd) {
    FinishBinkdScan(scan.binkdScan);
    TakeEndedSessions(scan);
    return false;
  }
  FinishPieces(scan.pending, [&](std::string_view piece) { ScanPiece(scan, piece); });
  if (scan.pass == 1) {
    PrepareRemotes(scan);
    scan.pass = 2;
    return !scan.remotes.empty();
  }
  EndSessions(scan);
  return false;
}
