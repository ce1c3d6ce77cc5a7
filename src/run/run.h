// The run sequence: every stage in the order of a run.
#pragma once

// The whole run, from the command line to the errorlevel it ends with.
int RunMerol(int argc, char** argv);
