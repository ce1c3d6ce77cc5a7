// The session search: its records, and what the scan's outcome means for
// the run.
#pragma once

#include <cstdint>

#include "base/ending.h"
#include "base/records.h"
#include "report/output.h"
#include "search/working_copy.h"

// The records of where and for what the search looks.
void WriteOpeningRecords(const CommandLine& line, const Output& out);

struct SearchFound {
  RunEnd end;  // 4, 3 or 5: nothing to apply
  ExchangeReading reading;
};

// After the scan: removes the working copy, then ends the run or hands on
// the reading with its summary records written. lastUpdate is the remote
// time the last set applied.
SearchFound EndSessionSearch(MailerLogCopy& copy, int32_t lastUpdate, const CommandLine& line,
                             const Output& out);
