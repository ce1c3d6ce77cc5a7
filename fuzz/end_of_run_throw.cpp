// The fuzz build's end of a run: it returns to the harness by an exception
// instead of ending the process, so a refusal is an outcome, not a crash.
#include "run/end_of_run.h"

#include "fuzz_support.h"

void EndRun(int errorlevel) { throw RunEnded{errorlevel}; }
