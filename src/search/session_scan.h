// The scan of the working copy: the sessions with the remote, and what the
// last one that counts read of its clock. It is fed the translated text
// block by block, so that it can run on the blocks as they are copied, and
// keeps no more than a line.
//
// Each kind of log is read by a reader of its own, in two parts, the way a
// reference clock's small driver hands its samples to the code that judges
// them:
// - Its rules, in one file (dos_rules.h, binkd_rules.h): what one line does,
//   a line at a time (a DOS log's line pieces), knowing nothing of blocks.
//   A binkp mailer's rules act on the sessions of binkp_sessions.h, which
//   keep what every such mailer shares: the sessions open under a key (a
//   process id) and their bound, the names matched as whole addresses, the
//   TIME text read against our clock at the line's prefix (prefix_clock.h),
//   the trust (password checked, ended OK), the senders whose VER says
//   their TIME has a wrong zone, the session a run takes, and why a session
//   gives no reading, in its mailer's words (MailerWords). So a new mailer's
//   rules say little more than which texts start, name, trust, time and
//   end its sessions.
// - Its driver, the kind's speed (dos_scan.h, binkd_scan.h): the reader
//   itself, which cuts each block into the lines that may matter, passes
//   over the others as fast as the copy runs, and hands those lines to the
//   rules. It cuts by one of two block drivers, line_pieces.h for pieces
//   and log_lines.h for whole lines, whose ReadEachLine hands the rules
//   every line, for a kind with no speed of its own; the vector kernels
//   (base/vector_kernels.h) mark what a block holds.
//
// A reader is a type, made by a start of its own (StartBinkdScan(targets)),
// with these free functions, found for its type:
//   void ScanBlock(Reader&, const ScanTargets&, std::string_view block):
//     the next block of the log's text, as translated;
//   ScanOutcome FinishReading(Reader&, const ScanTargets&, bool
//     lastLineUnfinished): the log's end, its last line read unless the
//     mailer was still writing it, and what the run is to report;
//   void DatePrefixes(Reader&, int64_t moment): the moment that dates a
//     prefix without a year, before the first block;
//   std::vector<BinkpSession> TakeSessionsEnded(Reader&): the sessions that
//     ended since they were last taken. A scan that names no remote keeps
//     every one, with every address it named: what the links report and
//     --consensus read of a binkp mailer's log.
// A kind is registered in one place, LogReader and StartScan below; a run,
// the links report and --consensus then read it through SessionScan.
//
// So a new binkp mailer's log takes: its rules file, acting on BinkpSessions
// in its MailerWords; a reader whose ScanBlock cuts lines by CutLines and
// ReadEachLine, unless the copy's pace asks for a driver of its own; its
// place in LogReader and StartScan; and its lines in the session-scan fuzz
// harness, against a plain reading of its rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/log_text.h"
#include "base/records.h"
#include "search/binkd_scan.h"
#include "search/binkp_sessions.h"
#include "search/dos_scan.h"
#include "search/scan_targets.h"

// Every kind of log, its reader's type.
using LogReader = std::variant<DosScan, BinkdScan>;

// The scan of the working copy, whichever kind of log it is.
struct SessionScan {
  ScanTargets targets;
  LogReader reader;
  // The log changed while it was copied: a last line without its newline is
  // one the mailer is still writing, and is not read.
  bool lastLineUnfinished = false;
  ScanOutcome outcome;  // once finished
  // How far the log's text reached, and its prints where the steps of
  // the step history ask.
  LogText text;
};

// The reader of the kind the targets say: a binkd log under /b, else a DOS log.
SessionScan StartScan(const ScanTargets& targets);
void ScanBlock(SessionScan& scan, std::string_view block);
void FinishScan(SessionScan& scan);
// Under /b: the moment the prefixes' years are chosen by (binkd writes no
// year), set before the log is scanned.
void DateBinkdPrefixes(SessionScan& scan, int64_t moment);
// Under /b: the sessions that ended since they were last taken, within the
// block last scanned or at the finish, with every address they named.
std::vector<BinkpSession> TakeSessionsEnded(SessionScan& scan);
