// Files opened only for what they claim to be (the system's services are in
// platform/files.h), and whole writes that a signal does not cut short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// False when the system refuses or writes nothing (a full disk), with errno.
bool WriteAll(platform::FileHandle file, const char* data, size_t size);

// The one way a run replaces a file of its own (the record, the pictures,
// the metrics): the text is written to a new file beside the name, synced,
// renamed over it, and the directory synced, so that a crash or a full disk
// leaves the old file or the new one whole, and no reader sees half of one.
// What stands under the name is judged first (CreateReplacement): a link,
// a device, a FIFO or a socket is refused and left as it is; a regular
// file's permissions and group are kept. False with the reason; *renamed
// tells whether the new file took the name all the same (its directory
// could not be synced).
bool WriteByRename(const std::string& name, std::string_view text, std::string* reason,
                   bool* renamed = nullptr);

// On some processors the kernel copies into a buffer that does not start
// on a page much more slowly.
struct PageAlignedBuffer {
  std::vector<char> storage;
  char* data = nullptr;  // the first page start in the storage
  size_t size = 0;
};
void MakePageAligned(PageAlignedBuffer& buffer, size_t size);
