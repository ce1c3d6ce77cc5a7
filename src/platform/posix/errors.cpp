/*
 * Gives strerror's text for an errno value; a later call may overwrite it.
 */
#include "platform/errors.h"

#include <cstring>

namespace platform {

const char* ErrorText(int error) { return std::strerror(error); }

}  // namespace platform
