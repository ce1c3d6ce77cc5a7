// The system itself: the words of its errors, the process, what the C
// library spells differently on POSIX and Windows, and what the system's
// own terms are in what the program tells a sysop.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The printf the program's formats are checked as: MinGW names its C99 one
// (the build asks for it) gnu_printf, where plain printf would mean msvcrt's.
#ifdef __MINGW_PRINTF_FORMAT
#define MEROL_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define MEROL_PRINTF_FORMAT printf
#endif

namespace platform {

// The words of a failure's reason. Every service leaves an errno value (on
// Windows the nearest one to GetLastError's code), and these words are
// glibc's on every system, so that a failure reads the same everywhere:
// the C library of Windows words some values its own way ("Resource
// device" for EBUSY).
const char* ErrorText(int error);

// Sets an environment variable of this process, or removes it (value
// nullptr), so that the zone of a test (TZ) takes effect at once.
void SetEnvironment(const char* name, const char* value);

// The C library's seconds since 1970 of UTC fields (timegm), which it
// normalises in place: a day that does not exist shows as other fields.
int64_t UtcSeconds(std::tm* fields);

// The UTC fields of a system time (gmtime); all zero where the year does
// not fit in them.
std::tm UtcFields(int64_t seconds);

// The run's process id.
int64_t ProcessId();

// Sends text as one datagram to the local socket at path, without waiting
// and without a signal; false where it cannot (no such socket, or a system
// without local datagram sockets).
bool SendLocalDatagram(const std::string& path, const std::string& text);

// What the refusals tell a sysop, in the system's own terms: the right that
// setting the clock needs, with how to get it, the time services that may
// keep the clock, and the manual (merol(1), or on Windows merol.txt).
const char* SetClockRight();
const char* TimeServiceNames();
const char* Manual();

// The systems the banner says the program is built for.
const char* SystemsName();

}  // namespace platform
