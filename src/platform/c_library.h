// What the program, its tests and its fuzz harnesses ask of the C library
// beyond the standard, which POSIX and Windows spell differently.
#pragma once

#include <cstdint>
#include <ctime>

// The printf the program's formats are checked as: MinGW names its C99 one
// (the build asks for it) gnu_printf, where plain printf would mean msvcrt's.
#ifdef __MINGW_PRINTF_FORMAT
#define MEROL_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define MEROL_PRINTF_FORMAT printf
#endif

namespace platform {

// Sets an environment variable of this process, or removes it (value
// nullptr), so that the zone of a test (TZ) takes effect at once.
void SetEnvironment(const char* name, const char* value);

// The C library's seconds since 1970 of UTC fields (timegm), which it
// normalises in place: a day that does not exist shows as other fields.
int64_t UtcSeconds(std::tm* fields);

}  // namespace platform
