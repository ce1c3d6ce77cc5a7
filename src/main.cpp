#include <signal.h>

#include "platform/ending_signals.h"
#include "platform/platform.h"
#include "run/run.h"

// The one exit of a run: returning from main closes the console and every
// open file, the activity log included. The streams are flushed first, so
// that a signal held over the end of the run takes effect after whole files.
int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // a file at its size limit fails its write, reported, and does not kill the run
  PlatformStartup();
  CatchEndingSignals();
  int errorlevel = RunMerol(argc, argv);
  FlushAndReleaseEndingSignals();
  return errorlevel;
}
