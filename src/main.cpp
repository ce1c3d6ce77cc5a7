#include "platform/ending_signals.h"
#include "platform/machine.h"
#include "run/run.h"

// The one exit of a run: returning from main closes the console and every
// open file, the activity log included. The streams are flushed first, so
// that a signal held over the end of the run takes effect after whole files.
int main(int argc, char** argv) {
  platform::Startup();
  platform::IgnoreFileSizeSignal();
  platform::CatchEndingSignals();
  int errorlevel = RunMerol(argc, argv);
  platform::FlushAndReleaseEndingSignals();
  return errorlevel;
}
