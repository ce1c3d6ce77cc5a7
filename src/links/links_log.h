// The mailer log as the links report reads it: only ever read, never
// copied, with the working copy's text translation block by block, through
// the links scan (twice for a DOS log).
#pragma once

#include <string>
#include <vector>

#include "base/ending.h"
#include "base/step_history.h"
#include "links/link_history.h"
#include "search/binkd_zone.h"

struct LinksLogRead {
  RunEnd end;  // 2: the log could not be opened or read; the message is written
  std::vector<LinkHistory> histories;
  LogEnding ending;  // of a binkd log, for the zone check
  LogText text;      // how far the log's text reached, with the steps' prints
};

// The steps' prints are asked for, so that the readings can be shifted by
// the steps since each (ShiftByTheSteps).
LinksLogRead ReadLinksLog(const std::string& name, bool binkd, const StepHistory& steps);
