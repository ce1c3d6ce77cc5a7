// The clock update: sets the clock unless the no-update mark is set, reads
// it back, records the applied time and ends the run (8, 9 or 0).
#pragma once

struct Run;
struct Adjustment;

[[noreturn]] void UpdateClock(Run& run, const Adjustment& adjustment);
