// The part of making a rename durable that both clocks' builds share.
#pragma once

#include "platform/files.h"

namespace platform {

// Opens the directory and syncs it with the build's own file sync. A file
// system that cannot sync a directory at all (EINVAL, ENOTSUP) counts as
// done: there is nothing more it could do.
bool SyncDirectoryWith(const char* directory, bool (*syncFile)(FileHandle file));

}  // namespace platform
