// Texts built the way the DOS program printed them. Formats are always
// literals at the point of use.
#pragma once

#include <cstdint>
#include <string>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "second", with "s" for 0 and for more than 1.
const char* Seconds(int32_t count);
