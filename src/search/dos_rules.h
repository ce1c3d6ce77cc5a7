// The rules of a DOS log, a line piece at a time (line_pieces.h): sessions
// from a piece naming the remote to one that ends them, and their exchange
// lines, the last of which is the reading. dos_scan.h reads the log fast
// enough to keep pace with the copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "search/scan_targets.h"

struct DosSessions {
  bool inSession = false;
  ScanOutcome found;  // so far; lines are counted only until a session is found
};

// A piece read (`at`: where it begins in the log's text; startsLine: it
// begins a line, and is no rest of a longer one): a start outside a session,
// an end or an exchange line inside one.
void ReadDosPiece(DosSessions& sessions, const ScanTargets& targets, std::string_view piece, uint64_t at,
                  bool startsLine);
// A piece outside a session that holds one of the names: the session
// starts. (The start line itself is not examined further.)
void EnterSession(DosSessions& sessions, const ScanTargets& targets, std::string_view piece);
// A piece counted as a line: lines are counted only until the first
// session, since the count is reported only when there is none.
void CountPiece(DosSessions& sessions);

// The rules inside a session, for the links report too, which follows every
// remote of the log at once.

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
