// The time-of-day stamp, and the position in the local day it shows, which
// the day safety switches go by.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "base/calendar.h"

#include "report/output.h"

struct DayPosition {
  std::string stampText;  // "Jan 05 14:03:22 1993\n"
  int32_t secondsSinceMidnight = 0;
  int32_t secondsToMidnight = 0;
};

// "Tue Jan 05 14:03:22 1993\n"
std::string DateTimeText(const std::tm& local);
DayPosition DayPositionOf(const std::tm& local);

// The position now, from one reading of the clock.
DayPosition CurrentDayPosition();

enum class StampDestination { kConsole, kActivityLog };

// Writes the stamp of the moment unconditionally to the console, or to the
// activity log while it is open; returns the position it shows.
DayPosition StampTimeOfDay(const Output& out, StampDestination destination);
