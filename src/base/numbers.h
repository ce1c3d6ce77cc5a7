// Numbers as the program counts them: signed 32-bit seconds that wrap.
#pragma once

#include <cstdint>
#include <string_view>

// White space, an optional sign, decimal digits up to the first other
// character; no digit gives 0. Wraps modulo 2^32 and reads as signed.
int32_t ReadDecimal(std::string_view text);
// The number ReadDecimal reads lies outside the signed 32-bit range, so
// what it gives is not what was typed.
bool DecimalWraps(std::string_view text);

// Adds, subtracts and negates 32-bit counts the way the clock does: wrapping.
inline int32_t Wrap(uint32_t value) { return static_cast<int32_t>(value); }
inline int32_t Add32(int32_t a, int32_t b) {
  return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b) {
  return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Neg32(int32_t a) { return Wrap(0u - static_cast<uint32_t>(a)); }

inline bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static_assert(sizeof(int32_t) == 4 && static_cast<int32_t>(0xFFFFFFFFu) == -1,
              "32-bit counts wrap as two's complement");
