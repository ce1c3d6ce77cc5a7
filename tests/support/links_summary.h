// Helpers the links tests and the links fuzz harness share.
#pragma once

#include <string>

#include "base/records.h"
#include "links/links_scan.h"
#include "search/scan_targets.h"
#include "search/session_scan.h"

// The moment binkd prefixes are dated by: the tests' logs are of 23 Dec,
// read a few days later.
constexpr int64_t kTestDatingMoment = 1798761600;  // 2027-01-01 00:00:00 UTC

inline LinksScan DatedLinksScan(bool binkd) {
  LinksScan scan = StartLinksScan(binkd);
  DateBinkdPrefixes(scan.binkdLog.run, kTestDatingMoment);
  return scan;
}

// What a run `merol <remote>` (with /b under binkd) finds.
inline ScanOutcome RunScan(std::string_view log, const std::string& remote, bool binkd) {
  SwitchTable switches;
  switches.binkdMode = binkd ? 1 : 0;
  SearchObjects objects;
  objects.primaryRaw = objects.primarySpaced = remote;
  SessionScan scan = StartScan(ScanTargetsOf(switches, objects));
  DateBinkdPrefixes(scan, kTestDatingMoment);
  ScanBlock(scan, log);
  FinishScan(scan);
  return scan.outcome;
}

// "remote sessions readings last-offset", a line each, in the histories' order.
inline std::string Summary(const LinksScan& scan) {
  std::string text;
  for (const LinkHistory& h : scan.histories) {
    text += h.remote.text + " " + std::to_string(h.sessionCount) + " " + std::to_string(h.readingCount);
    if (h.readingCount > 0) text += " " + std::to_string(h.last.offset);
    text += "\n";
  }
  return text;
}
