// One run of Merol: the records it keeps, filled stage by stage.
#pragma once

#include <cstdint>
#include <string>

#include "report/activity_log.h"
#include "report/stamp.h"
#include "run/switches.h"
#include "search/exchange_line.h"

struct Run {
  Arguments args;
  SwitchTable switches;
  SearchObjects objects;
  ExchangeReading reading;  // written only by the session search
  DayPosition day;          // overwritten by every stamp
  ActivityLog log;
  std::string mailerLogName;
  int32_t startTime = 0;
};

// The whole run, from the command line to the errorlevel; never returns.
[[noreturn]] void RunMerol(int argc, char** argv);
