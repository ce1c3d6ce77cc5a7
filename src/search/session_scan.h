// The scan of the working copy: sessions with the remote and their exchange
// lines. It is fed the translated text block by block, so it can run on the
// blocks as they are copied and keeps no more than one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/records.h"
#include "base/text.h"
#include "search/binkd_scan.h"
#include "search/scan_targets.h"

// The scan of a DOS log: sessions from a line naming the remote to a line
// that ends them, and their exchange lines.
struct DosScan {
  std::vector<std::string> startTexts;  // the names, distinct, to find starts fast
  bool inSession = false;
  std::string pending;  // a line begun in one block and ended in the next
  ScanOutcome found;    // so far; lines are counted only until a session is found
};

DosScan StartDosScan(const ScanTargets& targets);
void ScanBlock(DosScan& scan, const ScanTargets& targets, std::string_view block);
void ScanLine(DosScan& scan, const ScanTargets& targets, std::string_view line);
void CountLine(DosScan& scan);
ScanOutcome FinishedOutcome(DosScan& scan, const ScanTargets& targets);

// The scan of the working copy, whichever kind of log it is.
struct SessionScan {
  ScanTargets targets;
  std::variant<DosScan, BinkdScan> scan;
  // The log changed while it was copied: a last line without its newline is
  // one the mailer is still writing, and is not read.
  bool lastLineUnfinished = false;
  ScanOutcome outcome;  // once finished
};

SessionScan StartScan(const ScanTargets& targets);
void ScanBlock(SessionScan& scan, std::string_view block);
void FinishScan(SessionScan& scan);
// Under /b: the sessions that ended since they were last taken, within the
// block last scanned or at the finish, with every address they named.
std::vector<BinkdSession> TakeSessionsEnded(SessionScan& scan);

// The rules the scan reads a DOS log by, one piece at a time, for the links
// report, which follows every remote of the log at once.

// Whether the piece contains the text, by the scan's vector search.
bool ContainsText(std::string_view piece, std::string_view text);
// The texts those tests and the exchange test look for: a piece that
// contains none of them is neither an end nor an exchange line.
std::vector<std::string> TextsOfInsideTests(const ScanTargets& targets);

enum class InsidePiece { kEndsSession, kExchangeLine, kOther };
// A piece inside a session: it ends the session, or it is an exchange line,
// read into the reading, or neither.
InsidePiece ReadInsidePiece(const ScanTargets& targets, std::string_view piece, ExchangeReading& reading);

// Length of the line piece at the front of text, or 0 when the text ends
// before the piece does.
size_t CompletePieceLength(std::string_view text);
// Adds to a piece begun in an earlier block what the block holds of it;
// returns how much of the block it took.
size_t ExtendPendingPiece(std::string& pending, std::string_view block);
// A piece is complete at its newline or at its full length.
bool PieceIsComplete(std::string_view piece);
// Start of the piece that holds position `at`; `from` is a piece start.
size_t PieceStartOf(std::string_view block, size_t from, size_t at);
// Where the text first occurs in the block at or after `from`, by the
// vector search; npos when it does not.
size_t FindTextFrom(std::string_view block, size_t from, std::string_view text);
