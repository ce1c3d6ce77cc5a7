// Whole writes and reads that a signal does not cut short.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Whether something, of any kind, stands under the name.
bool NamesExistingFile(const std::string& name);

// False when the system refuses or writes nothing (a full disk), with errno.
bool WriteAll(int fd, const char* data, size_t size);

// How much of the data went out: all of it, or less when the system refused
// or wrote nothing, with errno.
size_t WriteWhatFits(int fd, const char* data, size_t size);

// read(2), tried again after EINTR.
ssize_t ReadSome(int fd, char* buffer, size_t size);

// pread(2), tried again after EINTR.
ssize_t ReadSomeAt(int fd, char* buffer, size_t size, off_t offset);

// On some processors the kernel copies into a buffer that does not start
// on a page much more slowly.
struct PageAlignedBuffer {
  std::vector<char> storage;
  char* data = nullptr;  // the first page start in the storage
  size_t size = 0;
};
void MakePageAligned(PageAlignedBuffer& buffer, size_t size);
