// The clock update: records the applied time, sets the clock unless the
// decision stopped it, reads it back and closes the run's report. Returns the
// run's errorlevel: 8 set, 9 refused, 0 left alone, 2 when the record could
// not be written (the clock then stays as it is).
#pragma once

#include <string>

#include "base/records.h"
#include "clock/adjustment.h"
#include "clock/last_update.h"
#include "report/output.h"

// `previous` is the record as the run found it, put back when the system
// refuses the time. `remote` names the remote in the system log's message.
int UpdateClock(const ExchangeReading& reading, const Adjustment& adjustment, const LastUpdate& previous,
                const std::string& remote, const Output& out);
