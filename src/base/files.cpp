/*
 * Whole writes are checked by their count, and buffers start on a page boundary.
 */
#include "base/files.h"

#include <cstdint>

bool WriteAll(FileHandle file, const char* data, size_t size) {
  return WriteWhatFits(file, data, size) == size;
}

void MakePageAligned(PageAlignedBuffer& buffer, size_t size) {
  constexpr size_t kPageBytes = 4096;
  buffer.storage.resize(size + kPageBytes);
  uintptr_t start = reinterpret_cast<uintptr_t>(buffer.storage.data());
  // The outer remainder gives 0, not 4096, when the storage already starts on a page.
  buffer.data = buffer.storage.data() + (kPageBytes - start % kPageBytes) % kPageBytes;
  buffer.size = size;
}
