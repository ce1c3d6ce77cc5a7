// The session search: its records, and what the scan's outcome means for
// the run.
#pragma once

#include <cstdint>

#include "base/ending.h"
#include "base/records.h"
#include "report/output.h"
#include "search/binkd_zone.h"
#include "search/session_scan.h"

// The records of where and for what the search looks.
void WriteOpeningRecords(const CommandLine& line, Output& out);

struct SearchFound {
  RunEnd end;  // 4 or 3: nothing to read
  ExchangeReading reading;
  uint64_t sessionCount = 0;
  std::string matchedObject;  // /o: the object the last session matched
};

// After the scan: ends the run when it found no reading, or hands it on.
SearchFound EndSessionSearch(SessionScan& scan, const CommandLine& line, Output& out);

// Under /b, a reading is not used (3) when the log's time of change shows
// that binkd wrote its prefix in another zone than TZ gives here.
RunEnd EndIfZonesDiffer(const LogEnding& ending, const SearchFound& found, const CommandLine& line,
                        Output& out);

// How often the search objects were found, and the offsets on the reading.
void WriteSummaryRecords(const SearchFound& found, const CommandLine& line, Output& out);
