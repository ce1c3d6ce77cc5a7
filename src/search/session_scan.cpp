/*
 * Passes each step of a scan on to the reader that StartScan chose: std::visit recovers the
 * reader's type, and overloading picks that type's own function.
 */
#include "search/session_scan.h"

SessionScan StartScan(const ScanTargets& targets) {
  SessionScan scan;
  scan.targets = targets;
  if (targets.binkd)
    scan.reader = StartBinkdScan(targets);
  else
    scan.reader = StartDosScan(targets);
  return scan;
}

void ScanBlock(SessionScan& scan, std::string_view block) {
  FollowText(scan.text, block);
  std::visit([&](auto& reader) { ScanBlock(reader, scan.targets, block); }, scan.reader);
}

void FinishScan(SessionScan& scan) {
  // The reader learns of lastLineUnfinished only now, so the flag may be set at any time before
  // this call.
  scan.outcome =
      std::visit([&](auto& reader) { return FinishReading(reader, scan.targets, scan.lastLineUnfinished); },
                 scan.reader);
}

void DateBinkdPrefixes(SessionScan& scan, int64_t moment) {
  std::visit([&](auto& reader) { DatePrefixes(reader, moment); }, scan.reader);
}

std::vector<BinkpSession> TakeSessionsEnded(SessionScan& scan) {
  return std::visit([](auto& reader) { return TakeSessionsEnded(reader); }, scan.reader);
}
