/*
 * Flushes every output stream, then exits with the given errorlevel.
 */
#include "run/end_of_run.h"

#include <cstdio>
#include <cstdlib>

void EndRun(int errorlevel) {
  std::fflush(nullptr);
  std::exit(errorlevel);
}
