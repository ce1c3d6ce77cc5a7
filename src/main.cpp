#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  PlatformStartup();
  RunMerol(argc, argv);
}
