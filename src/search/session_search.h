// The session search: its records, the last-update record, and what the
// scan's outcome means for the run.
#pragma once

#include <string>

#include "search/last_update.h"
#include "search/session_scan.h"

struct Run;

// The opening records and the last-update record, before the scan.
LastUpdate BeginSessionSearch(Run& run);

// After the scan: deletes the working copy, then ends the run (4, 3 or 5)
// or returns with the run's ExchangeReading filled.
void EndSessionSearch(Run& run, const std::string& workingCopy, SessionScan& scan,
                      const LastUpdate& last);
