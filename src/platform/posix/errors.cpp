/*
 * Gives the C library's text for an errno value.
 */
#include "platform/errors.h"

#include <cstring>

const char* ErrorText(int error) { return std::strerror(error); }
