/*
 * Syncs a directory through a read-only descriptor, lent to the given sync function and closed
 * here.
 */
#include "platform/sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptors.h"

namespace platform {

bool SyncDirectoryWith(const char* directory, bool (*syncFile)(FileHandle file)) {
  int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = syncFile(HandleOf(fd)) || errno == EINVAL || errno == ENOTSUP;
  // close may overwrite errno, which carries the failure's reason.
  int error = errno;
  close(fd);
  errno = error;
  return synced;
}

}  // namespace platform
