/*
 * Writes whole files and replaces a file through a temporary one that is synced, closed and then
 * renamed over the name. The temporary is registered for removal on an ending signal from its
 * creation until it is renamed or removed. Failures come back as false, with the reason taken from
 * errno.
 */
#include "base/files.h"

#include <cerrno>
#include <cstdint>

#include "platform/ending_signals.h"
#include "platform/machine.h"
#include "platform/system.h"

bool WriteAll(platform::FileHandle file, const char* data, size_t size) {
  return platform::WriteWhatFits(file, data, size) == size;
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
  *reason = platform::ErrorText(error);
  return false;
}

}  // namespace

bool WriteByRename(const std::string& name, std::string_view text, std::string* reason, bool* renamed) {
  if (renamed) *renamed = false;
  std::string temporary;
  // Created and owned with the signals held: one in between would leave it.
  platform::SignalHold previous = platform::HoldEndingSignals();
  platform::FileHandle file = platform::CreateReplacement(name, &temporary, reason);
  int signalSlot = file.IsOpen() ? platform::RemoveOnEndingSignal(temporary) : -1;
  platform::RestoreSignalMask(previous);
  if (!file.IsOpen()) return false;
  bool ok = WriteAll(file, text.data(), text.size()) && platform::SyncFile(file);
  // Kept at once, since closing or removing the temporary may overwrite errno.
  int error = errno;
  // A failed close counts as a failed write, but does not replace an earlier error.
  if (!platform::CloseFile(file) && ok) {
    ok = false;
    error = errno;
  }
  if (ok && !platform::RenameOver(temporary, name)) {
    ok = false;
    error = errno;
  }
  // Removed before it is forgotten, so that a signal in between still finds it registered.
  if (!ok) platform::RemoveFile(temporary);
  platform::ForgetOnEndingSignal(signalSlot);
  if (!ok) return Failed(error, reason);
  if (renamed) *renamed = true;
  // Can return false with *renamed already true: the new file is in place then.
  return platform::SyncDirectory(DirectoryOf(name).c_str()) || Failed(errno, reason);
}

void MakePageAligned(PageAlignedBuffer& buffer, size_t size) {
  constexpr size_t kPageBytes = 4096;
  buffer.storage.resize(size + kPageBytes);
  uintptr_t start = reinterpret_cast<uintptr_t>(buffer.storage.data());
  // The outer remainder keeps an aligned start at 0 instead of skipping a page; a start 4000 bytes
  // into a page moves on by 96.
  buffer.data = buffer.storage.data() + (kPageBytes - start % kPageBytes) % kPageBytes;
  buffer.size = size;
}
