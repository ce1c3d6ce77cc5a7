// The adjustment decision: reports the reading, applies the day safety
// switches and the limits, and works out the new time. A violation is a
// decision, not an error: it sets the no-update mark and the run goes on.
#pragma once

#include <cstdint>

struct Run;

struct Adjustment {
  int32_t currentTime = 0;  // read afresh; the new time rests on it
  int32_t newTime = 0;
  bool dayRollback = false;
  bool dayOverrun = false;
};

// "second", with "s" for 0 and for more than 1.
const char* Seconds(int32_t count);

// Ends the run (0) when the clocks agree.
Adjustment DecideAdjustment(Run& run);
