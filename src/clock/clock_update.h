// The clock update: records the applied time, sets the clock unless the
// decision stopped it, reads it back and closes the run's report. Returns the
// run's errorlevel: 8 set, 9 refused, 0 left alone, 2 when the record could
// not be written (the clock then stays as it is).
#pragma once

#include <string>

#include "base/records.h"
#include "base/step_history.h"
#include "clock/adjustment.h"
#include "clock/last_update.h"
#include "report/output.h"

// `apply` is what the run would apply, `previous` lastclok.fil and `steps`
// the step history as the run found them: the step is added to the history
// and the record written, both before the set, and both put back when the
// system refuses the time. A change that a limit or a day safety switch
// held back is told on stderr and to the system log.
int UpdateClock(const Application& apply, const Adjustment& adjustment, const LastUpdate& previous,
                const StepHistory& steps, Output& out);
