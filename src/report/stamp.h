// The time-of-day stamp and the position in the local day it leaves behind
// for the day safety switches.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct DayPosition {
  std::string stampText;  // "Jan 05 14:03:22 1993\n"
  int32_t secondsSinceMidnight = 0;
  int32_t secondsToMidnight = 0;
};

constexpr int32_t kSecondsPerDay = 86400;

// "Tue Jan 05 14:03:22 1993\n"
std::string DateTimeText(const std::tm& local);
DayPosition DayPositionOf(const std::tm& local);

struct Run;
enum class StampDestination { kConsole, kActivityLog };

void StampTimeOfDay(Run& run, StampDestination destination);
void RefreshDayPosition(Run& run);
