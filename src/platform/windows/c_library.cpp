#include "platform/c_library.h"

#include <cstdlib>

// An empty value removes the variable.
void PlatformSetEnvironment(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }

int64_t PlatformUtcSeconds(std::tm* fields) { return static_cast<int64_t>(_mkgmtime(fields)); }
