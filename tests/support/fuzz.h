// Shared by the fuzz harnesses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/system.h"
#include "support/random.h"

// A broken invariant is a finding: say which and abort, so that libFuzzer
// keeps the input.
#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

// The binkd scan reads local times: one zone with daylight saving, always.
inline void UseDaylightSavingZone() { platform::SetEnvironment("TZ", "CET-1CEST,M3.5.0,M10.5.0/3"); }
