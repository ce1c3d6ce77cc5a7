// The one pseudo-random sequence of the tests and the fuzz harnesses: fixed
// by its seed, the same on every machine and with every standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The next number of 31 bits; the state moves on by one step.
inline uint64_t NextRandom(uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return state >> 33;
}

struct Dice {
  uint64_t state;
  explicit Dice(uint64_t seed) : state(seed) {}
  // One of 0 .. sides - 1.
  size_t Roll(size_t sides) { return static_cast<size_t>(NextRandom(state) % sides); }
  template <typename T>
  const T& Pick(const std::vector<T>& from) {
    return from[Roll(from.size())];
  }
};
