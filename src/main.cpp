#include <csignal>

#include "platform/ending_signals.h"
#include "platform/platform.h"
#include "run/run.h"

// The one exit of a run: returning from main closes the console and every
// open file, the activity log included. The streams are flushed first, so
// that a signal held over the end of the run takes effect after whole files.
int main(int argc, char** argv) {
  PlatformStartup();
  // A file size limit makes a write fail (EFBIG), told like a full disk,
  // rather than end the run half-way.
  signal(SIGXFSZ, SIG_IGN);
  CatchEndingSignals();
  int errorlevel = RunMerol(argc, argv);
  FlushAndReleaseEndingSignals();
  return errorlevel;
}
