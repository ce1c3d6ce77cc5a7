// Files opened only for what they claim to be (the system's services are in
// platform/files.h), and whole writes that a signal does not cut short.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

// False when the system refuses or writes nothing (a full disk), with errno.
bool WriteAll(FileHandle file, const char* data, size_t size);

// On some processors the kernel copies into a buffer that does not start
// on a page much more slowly.
struct PageAlignedBuffer {
  std::vector<char> storage;
  char* data = nullptr;  // the first page start in the storage
  size_t size = 0;
};
void MakePageAligned(PageAlignedBuffer& buffer, size_t size);
