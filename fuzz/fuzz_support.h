// Shared by the fuzz harnesses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What EndRun throws in the fuzz build.
struct RunEnded {
  int errorlevel;
};

// A broken invariant is a finding: say which and abort, so that libFuzzer
// keeps the input.
#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, \
                   __LINE__);                                                     \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

// Runs one input. A run that ends (a refusal, say) returns here like any
// other outcome, as long as its errorlevel is one the program can give.
template <typename Body>
int OneInput(Body body) {
  try {
    body();
  } catch (const RunEnded& ended) {
    FUZZ_CHECK(ended.errorlevel >= 0 && ended.errorlevel <= 9);
  }
  return 0;
}
