#include "platform/c_library.h"

#include <cstdlib>

namespace platform {

// An empty value removes the variable.
void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }

int64_t UtcSeconds(std::tm* fields) { return static_cast<int64_t>(_mkgmtime(fields)); }

}  // namespace platform
