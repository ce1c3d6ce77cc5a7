// The reader of a DOS log: the DOS rules (dos_rules.h) driven by the piece
// driver (line_pieces.h). Outside a session most lines name other remotes:
// the block is searched for the names, and only the pieces that hold one
// whole are read; inside one every piece is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/binkp_sessions.h"
#include "search/dos_rules.h"
#include "search/line_pieces.h"
#include "search/scan_targets.h"

struct DosScan {
  DosSessions sessions;
  std::vector<std::string> startTexts;  // the names, distinct, to find starts fast
  LinePieces pieces;
};

// The reader's functions (session_scan.h). A DOS log has no prefixes to
// date and hands over no sessions.
DosScan StartDosScan(const ScanTargets& targets);
void ScanBlock(DosScan& scan, const ScanTargets& targets, std::string_view block);
ScanOutcome FinishReading(DosScan& scan, const ScanTargets& targets, bool lastLineUnfinished);
inline void DatePrefixes(DosScan&, int64_t) {}
inline std::vector<BinkpSession> TakeSessionsEnded(DosScan&) { return {}; }
