#include "search/session_scan.h"

#include <algorithm>
#include <cstring>

namespace {

bool Contains(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

bool EndsSession(const SessionScan& scan, std::string_view line) {
  for (const std::string& text : scan.endTexts)
    if (Contains(line, text)) return true;
  return Contains(line, " BINK Ring\n") || Contains(line, " BINK Dialing ") ||
         (Contains(line, "  RING\n") && line.size() < 18) || Contains(line, "  Calling ");
}

bool StartsSession(const SessionScan& scan, std::string_view line) {
  for (const std::string& text : scan.startTexts)
    if (Contains(line, text)) return true;
  return false;
}

void EnterSession(SessionScan& scan, std::string_view line) {
  ++scan.sessionCount;
  scan.inSession = true;
  if (!scan.switches->secondaryObject) return;
  const SearchObjects& o = *scan.objects;
  for (const std::string* text : {&o.primaryRaw, &o.primarySpaced, &o.secondarySpaced, &o.secondaryRaw})
    if (Contains(line, *text)) {
      scan.matchedObject = *text;
      return;
    }
}

void ReadInsideSession(SessionScan& scan, std::string_view line) {
  if (EndsSession(scan, line)) {
    scan.inSession = false;
    return;
  }
  const SearchObjects& o = *scan.objects;
  if (!Contains(line, o.keywordSpaced)) return;
  scan.exchangeFound = true;
  ReadExchangeText(ExchangeText(line, o.keywordSpaced), o.exchangeDelimiter,
                   scan.switches->addSeconds, scan.switches->subtractSeconds, scan.reading);
}

// Lines are counted only until the first session: the count is reported
// only when there is none, and counting is what the fast path would pay for.
void CountLine(SessionScan& scan) {
  if (scan.sessionCount == 0) ++scan.lineCount;
}

void ScanLine(SessionScan& scan, std::string_view line) {
  CountLine(scan);
  if (scan.inSession)
    ReadInsideSession(scan, line);
  else if (StartsSession(scan, line))
    EnterSession(scan, line);
}

// Length of the line piece at the front of text, or 0 when the text ends
// before the piece does.
size_t CompletePieceLength(std::string_view text) {
  size_t limit = std::min(text.size(), kLinePieceChars);
  const void* newline = std::memchr(text.data(), '\n', limit);
  if (newline) return static_cast<size_t>(static_cast<const char*>(newline) - text.data()) + 1;
  return text.size() >= kLinePieceChars ? kLinePieceChars : 0;
}

void CountPieces(SessionScan& scan, std::string_view text) {
  if (scan.sessionCount != 0) return;
  while (!text.empty()) {
    const void* newline = std::memchr(text.data(), '\n', text.size());
    size_t line = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text.data()) + 1
                          : text.size();
    scan.lineCount += (line + kLinePieceChars - 1) / kLinePieceChars;
    text.remove_prefix(line);
  }
}

// Start of the piece that holds position `at`; `from` is a piece start.
size_t PieceStartOf(std::string_view block, size_t from, size_t at) {
  size_t lineStart = from;
  if (at > from) {
    const void* newline = memrchr(block.data() + from, '\n', at - from);
    if (newline) lineStart = static_cast<size_t>(static_cast<const char*>(newline) - block.data()) + 1;
  }
  return lineStart + (at - lineStart) / kLinePieceChars * kLinePieceChars;
}

size_t FindIn(std::string_view block, size_t from, const std::string& text) {
  if (from > block.size()) return std::string_view::npos;
  const void* hit = memmem(block.data() + from, block.size() - from, text.data(), text.size());
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - block.data()) : std::string_view::npos;
}

// Outside a session most lines name other remotes: search the whole block
// for the start texts and look at a line only where one occurs. Returns the
// position after the starting piece, or where the block's last incomplete
// piece begins when no start lies within it.
size_t SkipToSessionStart(SessionScan& scan, std::string_view block, size_t from) {
  std::vector<size_t> next(scan.startTexts.size());
  for (size_t k = 0; k < next.size(); ++k) next[k] = FindIn(block, from, scan.startTexts[k]);
  for (;;) {
    size_t k = static_cast<size_t>(std::min_element(next.begin(), next.end()) - next.begin());
    size_t hit = next.empty() ? std::string_view::npos : next[k];
    size_t pieceStart = PieceStartOf(block, from, hit == std::string_view::npos ? block.size() : hit);
    size_t length = CompletePieceLength(block.substr(pieceStart));
    if (hit == std::string_view::npos || length == 0) {
      CountPieces(scan, block.substr(from, pieceStart - from));
      return pieceStart;
    }
    if (hit + scan.startTexts[k].size() <= pieceStart + length) {
      CountPieces(scan, block.substr(from, pieceStart - from));
      ScanLine(scan, block.substr(pieceStart, length));
      return pieceStart + length;
    }
    next[k] = FindIn(block, hit + 1, scan.startTexts[k]);
  }
}

// Completes a line carried over from the previous block; returns how much of
// the block it took.
size_t CompletePending(SessionScan& scan, std::string_view block) {
  size_t room = kLinePieceChars - scan.pending.size();
  size_t limit = std::min(room, block.size());
  const void* newline = std::memchr(block.data(), '\n', limit);
  size_t take = newline ? static_cast<size_t>(static_cast<const char*>(newline) - block.data()) + 1 : limit;
  scan.pending.append(block.data(), take);
  if (newline || scan.pending.size() == kLinePieceChars) {
    ScanLine(scan, scan.pending);
    scan.pending.clear();
  }
  return take;
}

void AddUnique(std::vector<std::string>& texts, const std::string& text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
}

}  // namespace

SessionScan StartScan(const SearchObjects& objects, const SwitchTable& switches) {
  SessionScan scan;
  scan.objects = &objects;
  scan.switches = &switches;
  AddUnique(scan.startTexts, objects.primarySpaced);
  AddUnique(scan.startTexts, objects.primaryRaw);
  if (switches.secondaryObject) {
    AddUnique(scan.startTexts, objects.secondarySpaced);
    AddUnique(scan.startTexts, objects.secondaryRaw);
  }
  if (switches.stopObject) {
    scan.endTexts.push_back(objects.stopSpaced);
    scan.endTexts.push_back(objects.stopRaw);
  }
  if (switches.endObject) {
    scan.endTexts.push_back(objects.endSpaced);
    scan.endTexts.push_back(objects.endRaw);
  }
  scan.pending.reserve(kLinePieceChars);
  return scan;
}

void ScanBlock(SessionScan& scan, std::string_view block) {
  size_t at = scan.pending.empty() ? 0 : CompletePending(scan, block);
  if (!scan.pending.empty()) return;
  while (at < block.size()) {
    if (!scan.inSession) {
      at = SkipToSessionStart(scan, block, at);
      if (!scan.inSession) break;
      continue;
    }
    size_t length = CompletePieceLength(block.substr(at));
    if (length == 0) break;
    ScanLine(scan, block.substr(at, length));
    at += length;
  }
  scan.pending.assign(block.data() + at, block.size() - at);
}

// The read that meets the end counts as a line too; a last line without its
// newline is read and tested like any other.
void FinishScan(SessionScan& scan) {
  if (scan.pending.empty()) {
    CountLine(scan);
    return;
  }
  ScanLine(scan, scan.pending);
  scan.pending.clear();
}
