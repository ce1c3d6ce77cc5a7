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
void ReportReading(const ExchangeReading& reading, const CommandLine& line, int32_t startTime,
                   const Output& out);
void RecordExchange(const ExchangeReading& reading, const CommandLine& line, const Output& out);
void ReportDifference(const ExchangeReading& reading, const SwitchTable& switches, const Output& out);
void ReportOffsetsAndLimit(const SwitchTable& switches, const Output& out);
void ReportDaySafety(const Adjustment& adjustment, const Output& out);
// The clocks agree: the run ends here (0).
int EndSynchronized(const Output& out);
void RecordAdjustment(const ExchangeReading& reading, const Adjustment& adjustment, const Output& out);
void ReportLimits(const Adjustment& adjustment, const Output& out);
