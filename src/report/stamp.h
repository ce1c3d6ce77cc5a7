// The time-of-day stamp: the local date and time as the run's texts show
// it, and the position in the day it stands for. Pure formatting.
#pragma once

#include <ctime>
#include <string>

#include "base/records.h"

// "Tue Jan 05 14:03:22 1993\n"
std::string DateTimeText(const std::tm& local);
DayPosition DayPositionOf(const std::tm& local);
