// The time-of-day stamp: the local date and time as the run's texts show
// it, and the position in the day it stands for. Pure formatting.
#pragma once

#include <ctime>
#include <string>

#include "base/records.h"
#include "base/system_clock.h"

// "Tue Jan 05 14:03:22 1993\n"
std::string DateTimeText(const std::tm& local);
// The stamp of a moment's local time, and its place in its local day.
DayPosition DayPositionOf(const std::tm& local, const LocalDayPlace& place);
