#include "platform/sync.h"

namespace platform {

// NTFS keeps its directories in its journal, and a rename over a record is
// made with MOVEFILE_WRITE_THROUGH: a directory's sync counts as done.
bool SyncDirectoryWith(const char*, bool (*)(FileHandle)) { return true; }

}  // namespace platform
