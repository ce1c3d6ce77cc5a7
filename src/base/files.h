// Whole writes and reads that a signal does not cut short.
#pragma once

#include <sys/types.h>

#include <cstddef>

// False when the system refuses or writes nothing (a full disk), with errno.
bool WriteAll(int fd, const char* data, size_t size);

// read(2), tried again after EINTR.
ssize_t ReadSome(int fd, char* buffer, size_t size);
