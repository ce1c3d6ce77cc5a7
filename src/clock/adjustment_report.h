// What the adjustment decision shows: the reading on the console, the
// exchange and adjustment records, the violations and the limits. Written in
// the run's order, around the decision itself.
#pragma once

#include <cstdint>

#include "base/records.h"
#include "clock/adjustment.h"
#include "report/output.h"

// The console report of the reading, unless /q; the run's stamp stands
// above it.
void ReportReading(const ExchangeReading& reading, const CommandLine& line, int32_t startTime, Output& out);
void RecordExchange(const ExchangeReading& reading, const CommandLine& line, Output& out);
void ReportDifference(const ExchangeReading& reading, const SwitchTable& switches, Output& out);
void ReportOffsetsAndLimit(const SwitchTable& switches, Output& out);
void ReportDaySafety(const Adjustment& adjustment, Output& out);
// The clocks agree: the run ends here (0).
int EndSynchronized(Output& out);
void RecordAdjustment(const ExchangeReading& reading, const Adjustment& adjustment, Output& out);
void ReportLimits(const Adjustment& adjustment, Output& out);
