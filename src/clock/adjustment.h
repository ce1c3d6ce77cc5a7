// The adjustment decision: a pure function of the reading, the switches, the
// position in the local day and one fresh reading of the clock, with no
// output. A day safety violation or an exceeded limit is a decision, not an
// error: it stops the update, and the run goes on to report it.
#pragma once

#include <cstdint>
#include <optional>

#include "base/records.h"

struct Adjustment {
  bool synchronized = false;  // the clocks agree: nothing to do
  int32_t currentTime = 0;    // the fresh reading the new time rests on
  int32_t newTime = 0;        // moved by the difference, plus 1 second
  bool dayRollback = false;   // /y: a change back into yesterday
  bool dayOverrun = false;    // /t: a change forward into tomorrow
  // For each limit the change went over: by how much.
  std::optional<int32_t> maxMinusExcess, maxPlusExcess, maxChangeExcess;
  bool update = false;  // the clock is to be set
};

// The day position is the one the day safety switches go by: that of the
// latest stamp of the run, or the moment's when the run made none.
Adjustment DecideAdjustment(const ExchangeReading& reading, const SwitchTable& switches,
                            const DayPosition& day, int32_t currentTime);
