#include "platform/platform.h"
#include "run/run.h"

// The one exit of a run: returning from main flushes and closes the console
// and every open file, the activity log included.
int main(int argc, char** argv) {
  PlatformStartup();
  return RunMerol(argc, argv);
}
