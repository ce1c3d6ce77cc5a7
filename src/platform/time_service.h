// The Windows Time service judged by its configuration, not only by whether
// it runs: stopped, it still sets the clock when it starts, and a stock
// Windows starts it on a trigger. Plain C++, so that every build tests it.
#pragma once

#include "platform/machine.h"

namespace platform {

struct W32TimeConfig {
  bool installed = false;
  bool running = false;
  // How it starts: with Windows (delayed or not), when asked (by hand, by a
  // program, or by a trigger such as a network coming up), or never; unknown
  // where the configuration cannot be read.
  enum class Start { kAutomatic, kOnDemand, kDisabled, kUnknown };
  Start start = Start::kUnknown;
  bool triggered = false;  // started on a trigger as well
  bool noSync = false;     // Parameters\Type is NoSync: it leaves the clock alone
};

// A service started only by hand counts as not keeping the clock: the sysop
// who stopped it asks for it.
inline TimeService JudgeW32Time(const W32TimeConfig& config) {
  if (!config.installed || config.noSync) return TimeService::kNone;
  if (config.running) return TimeService::kKeeping;
  if (config.start == W32TimeConfig::Start::kAutomatic) return TimeService::kWillKeep;
  if (config.start == W32TimeConfig::Start::kOnDemand && config.triggered) return TimeService::kWillKeep;
  return TimeService::kNone;
}

}  // namespace platform
