// The scan of the working copy: sessions with the remote and their exchange
// lines. It is fed the translated text block by block, so it can run on the
// blocks as they are copied and keeps no more than one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/log_text.h"
#include "base/records.h"
#include "base/text.h"
#include "search/binkd_scan.h"
#include "search/line_pieces.h"
#include "search/scan_targets.h"

// The scan of a DOS log: sessions from a line naming the remote to a line
// that ends them, and their exchange lines.
struct DosScan {
  std::vector<std::string> startTexts;  // the names, distinct, to find starts fast
  bool inSession = false;
  LinePieces pieces;
  ScanOutcome found;         // so far; lines are counted only until a session is found
  bool binkdShaped = false;  // a session started on a line of binkd's shape
};

DosScan StartDosScan(const ScanTargets& targets);
void ScanBlock(DosScan& scan, const ScanTargets& targets, std::string_view block);
// `at`: where the line begins in the log's text; startsLine: the piece
// begins a line, and is no rest of a longer one.
void ScanLine(DosScan& scan, const ScanTargets& targets, std::string_view line, uint64_t at, bool startsLine);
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
  // How far the log's text reached, and its prints where the steps of
  // the step history ask.
  LogText text;
};

SessionScan StartScan(const ScanTargets& targets);
void ScanBlock(SessionScan& scan, std::string_view block);
void FinishScan(SessionScan& scan);
// Under /b: the moment the prefixes' years are chosen by (binkd writes no
// year), set before the log is scanned.
void DateBinkdPrefixes(SessionScan& scan, int64_t moment);
// Under /b: the sessions that ended since they were last taken, within the
// block last scanned or at the finish, with every address they named.
std::vector<BinkdSession> TakeSessionsEnded(SessionScan& scan);

// The rules the scan reads a DOS log's pieces by inside a session, for the
// links report, which follows every remote of the log at once.

// The texts the tests inside a session look for: a piece that contains
// none of them neither ends a session nor is an exchange line.
std::vector<std::string> TextsOfInsideTests(const ScanTargets& targets);

enum class InsidePiece { kEndsSession, kExchangeLine, kOther };
// A piece inside a session: it ends the session, or it is an exchange line,
// read into the reading, or neither. An exchange line's keyword stands at
// the start of a line (startsLine) with nothing but the line's prefix
// before it: a remote's text in the line, or the rest of a longer one, is
// never the reading.
InsidePiece ReadInsidePiece(const ScanTargets& targets, std::string_view piece, bool startsLine,
                            ExchangeReading& reading);
