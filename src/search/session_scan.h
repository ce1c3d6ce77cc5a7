// The scan of the working copy: sessions with the remote and their exchange
// lines. It is fed the translated text block by block, so it can run on the
// blocks as they are copied and keeps no more than one line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "base/text.h"
#include "search/binkd_scan.h"
#include "search/scan_targets.h"

struct SessionScan {
  ScanTargets targets;
  std::vector<std::string> startTexts;  // the names, distinct, to find starts fast

  uint64_t lineCount = 0;  // read attempts; only kept until a session is found
  uint64_t sessionCount = 0;
  bool inSession = false;
  bool exchangeFound = false;
  std::string matchedObject;
  ExchangeReading reading;

  std::string pending;  // a line begun in one block and ended in the next

  // Under /b the blocks go to the binkd scan, whose outcome lands in the
  // fields above when the scan finishes.
  bool binkdMode = false;
  BinkdScan binkd;
};

SessionScan StartScan(const ScanTargets& targets);
void ScanBlock(SessionScan& scan, std::string_view block);
void FinishScan(SessionScan& scan);
