// The clock update: sets the clock unless the decision stopped it, reads it
// back, records the applied time and closes the run's report. Returns the
// run's errorlevel: 8 set, 9 refused, 0 left alone.
#pragma once

#include "base/records.h"
#include "clock/adjustment.h"
#include "report/output.h"

int UpdateClock(const ExchangeReading& reading, const Adjustment& adjustment, const Output& out);
