// Texts built the way the DOS program printed them. Formats are always
// literals at the point of use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

// Checked as the printf the build uses (platform/system.h).
std::string Format(const char* format, ...) __attribute__((format(MEROL_PRINTF_FORMAT, 1, 2)));

// "second", with "s" for 0 and for more than 1.
const char* Seconds(int32_t count);
