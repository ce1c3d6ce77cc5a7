// The reader of a binkd log (/b): binkd's rules (binkd_rules.h) driven fast
// enough to keep pace with the copy. Most lines of a binkd log say nothing
// the rules act on: a block's newlines and closing brackets are marked at
// once, a line is read only where a text the rules act on follows a
// bracket, and the lines between are counted only as far as a TIME line
// needs its number.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/binkd_rules.h"
#include "search/binkp_sessions.h"
#include "search/log_lines.h"
#include "search/scan_targets.h"

struct BinkdScan {
  BinkpSessions sessions;  // what the rules made of the lines so far
  LogLines lines;
  uint64_t lineCount = 0;
  std::vector<uint64_t> newlines, brackets;  // the block's, one bit a place
  // Prefixes read lately: "23 Dec 09:27:18 [" and the stamp it gave.
  struct KnownPrefix {
    bool held = false;
    char chars[17] = {};
    PrefixStamp stamp;
  };
  std::array<KnownPrefix, 2> knownPrefixes;
  size_t nextKnownPrefix = 0;
};

// The reader's functions (session_scan.h).
BinkdScan StartBinkdScan(const ScanTargets& targets);
void ScanBlock(BinkdScan& scan, const ScanTargets& targets, std::string_view block);
ScanOutcome FinishReading(BinkdScan& scan, const ScanTargets& targets, bool lastLineUnfinished);
void DatePrefixes(BinkdScan& scan, int64_t moment);
std::vector<BinkpSession> TakeSessionsEnded(BinkdScan& scan);
