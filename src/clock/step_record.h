// The step history as a run reads, mends and writes it; its form is in
// base/step_history.h. It is written before lastclok.fil, and both before
// the clock is set, by the same rename as lastclok.fil.
#pragma once

#include <string>

#include "base/ending.h"
#include "base/step_history.h"
#include "clock/last_update.h"
#include "report/output.h"

struct StepRecord {
  StepHistory history;
  RunEnd end;  // 2: something stands under its name that cannot be read as one
};

// Read once the lock is held: anything but a regular file under its name,
// a link included, or a line that is no step ends the run (2).
StepRecord ReadStepRecord(Output& out);

// A run killed after writing the history and before lastclok.fil left a
// step it never made: lastclok.fil still holds what it held before that
// step. The step is taken out again, on disk too, so that the two agree;
// a history that cannot be written back is told, and mended for this run.
void MendStepRecord(StepHistory& history, const LastUpdate& last);

// Replaces the history, false with the system's reason; *renamed tells
// whether the new one was renamed into place.
bool WriteStepRecord(const StepHistory& history, std::string* reason, bool* renamed);
// The history as the run found it, or none where there was none.
bool RestoreStepRecord(const StepHistory& previous, std::string* reason);
