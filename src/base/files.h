// Whole writes and reads that a signal does not cut short.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Whether something, of any kind, stands under the name.
bool NamesExistingFile(const std::string& name);

// The names in the current directory, sorted; none when it cannot be read.
std::vector<std::string> NamesInDirectory();

// Removes a file that a killed run of ours left: only a regular file, and
// only one the user the run runs as owns.
void RemoveOwnRegularFile(const std::string& name);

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
// on a page much more slowly: reading back 1 GB into one 16 bytes past a
// page took 1.24 s of system time against 0.71 s (bench/README.md).
struct PageAlignedBuffer {
  std::vector<char> storage;
  char* data = nullptr;  // the first page start in the storage
  size_t size = 0;
};
void MakePageAligned(PageAlignedBuffer& buffer, size_t size);
