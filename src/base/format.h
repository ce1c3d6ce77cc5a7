// Texts built the way the DOS program printed them. Formats are always
// literals at the point of use.
#pragma once

#include <cstdint>
#include <string>

// Checked as the printf the build uses: MinGW names its C99 one (the build
// asks for it) gnu_printf, where plain printf would mean msvcrt's.
#ifdef __MINGW_PRINTF_FORMAT
#define MEROL_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define MEROL_PRINTF_FORMAT printf
#endif
std::string Format(const char* format, ...) __attribute__((format(MEROL_PRINTF_FORMAT, 1, 2)));

// "second", with "s" for 0 and for more than 1.
const char* Seconds(int32_t count);
