#include "base/files.h"

#include <cerrno>
#include <cstdint>

#include "platform/ending_signals.h"
#include "platform/errors.h"
#include "platform/platform.h"

bool WriteAll(FileHandle file, const char* data, size_t size) {
  return WriteWhatFits(file, data, size) == size;
}

namespace {

// Where the name is made durable. Only POSIX syncs a directory, so only its
// separator counts.
std::string DirectoryOf(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

bool Failed(int error, std::string* reason) {
  *reason = ErrorText(error);
  return false;
}

}  // namespace

bool WriteByRename(const std::string& name, std::string_view text, std::string* reason, bool* renamed) {
  if (renamed) *renamed = false;
  std::string temporary;
  // Created and owned with the signals held: one in between would leave it.
  SignalHold previous = HoldEndingSignals();
  FileHandle file = CreateReplacement(name, &temporary, reason);
  int signalSlot = file.IsOpen() ? RemoveOnEndingSignal(temporary) : -1;
  RestoreSignalMask(previous);
  if (!file.IsOpen()) return false;
  bool ok = WriteAll(file, text.data(), text.size()) && PlatformSyncFile(file);
  int error = errno;
  if (!CloseFile(file) && ok) {
    ok = false;
    error = errno;
  }
  if (ok && !RenameOver(temporary, name)) {
    ok = false;
    error = errno;
  }
  if (!ok) RemoveFile(temporary);
  ForgetOnEndingSignal(signalSlot);
  if (!ok) return Failed(error, reason);
  if (renamed) *renamed = true;
  return PlatformSyncDirectory(DirectoryOf(name).c_str()) || Failed(errno, reason);
}

void MakePageAligned(PageAlignedBuffer& buffer, size_t size) {
  constexpr size_t kPageBytes = 4096;
  buffer.storage.resize(size + kPageBytes);
  uintptr_t start = reinterpret_cast<uintptr_t>(buffer.storage.data());
  buffer.data = buffer.storage.data() + (kPageBytes - start % kPageBytes) % kPageBytes;
  buffer.size = size;
}
