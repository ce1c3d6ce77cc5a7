#include "search/block_copy.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "base/files.h"
#include "base/text_translation.h"
#include "platform/ending_signals.h"

namespace {

// What one step of the copy moved; nothing and no fault is the log's end.
struct CopyStep {
  size_t bytes = 0;
  BlockCopyFault fault = BlockCopyFault::kNone;
  int error = 0;  // the fault's errno
};

// The copying side's own state: only the copier touches it.
struct Copier {
  platform::FileHandle log, copy;
  size_t nextStretch = 0, stretchBytes = 0, bufferBytes = 0;
  uint64_t written = 0;
  uint64_t sizeLimit = UINT64_MAX;
  bool kernelCopies = true;
  PageAlignedBuffer buffer;  // only where the kernel will not copy
};

// What the copier tells the reader, under the mutex.
struct Progress {
  uint64_t copied = 0;  // bytes in the copy, ready to be read back
  bool ended = false;   // no more will come: the log's end, or a fault
  BlockCopyFault fault = BlockCopyFault::kNone;
  int error = 0;
  bool outOfMemory = false;  // the copier's buffer could not be had
};

struct BlockCopy {
  Copier copier;
  bool onThread = false;
  std::mutex mutex;
  std::condition_variable changed;
  Progress progress;
  bool stopAsked = false;
};

CopyStep ReadAndWrite(Copier& c, size_t bytes) {
  if (!c.buffer.data) MakePageAligned(c.buffer, c.bufferBytes);
  int64_t count = platform::ReadSome(c.log, c.buffer.data, std::min(bytes, c.buffer.size));
  if (count < 0) return {0, BlockCopyFault::kReadingLog, errno};
  size_t size = static_cast<size_t>(count);
  errno = 0;
  size_t written = platform::WriteWhatFits(c.copy, c.buffer.data, size);
  if (written == size) return {written, BlockCopyFault::kNone, 0};
  return {written, BlockCopyFault::kWritingCopy, errno ? errno : ENOSPC};  // a write of nothing: a full disk
}

// The kernel copies inside itself, and clones where the file system shares
// extents. Where it refuses (another file system, a special file, no such
// call) or fails, reads and writes take over: they tell a fault on the log
// from one on the copy. An end it reports is confirmed by a read, since
// some special files report no size. At the file size limit the kernel
// refuses even a copy of nothing, with the signal of a write past it: a read
// finds whether anything is left to write.
CopyStep CopyNext(Copier& c) {
  size_t bytes = c.nextStretch;
  c.nextStretch = std::min(c.nextStretch * 2, c.stretchBytes);
  CopyStep step;
  if (c.kernelCopies && c.written < c.sizeLimit) {
    int64_t count = platform::CopyInsideSystem(c.log, c.copy, bytes);
    if (count > 0) {
      step.bytes = static_cast<size_t>(count);
    } else {
      step = ReadAndWrite(c, bytes);
      if (count < 0 || step.bytes > 0) c.kernelCopies = false;
    }
  } else {
    step = ReadAndWrite(c, bytes);
  }
  c.written += step.bytes;
  return step;
}

void Publish(BlockCopy& c, const CopyStep& step) {
  std::lock_guard<std::mutex> hold(c.mutex);
  c.progress.copied += step.bytes;
  if (step.bytes == 0 || step.fault != BlockCopyFault::kNone) {
    c.progress.ended = true;
    c.progress.fault = step.fault;
    c.progress.error = step.error;
  }
  c.changed.notify_one();
}

bool GoesOn(BlockCopy& c) {
  std::lock_guard<std::mutex> hold(c.mutex);
  return !c.stopAsked && !c.progress.ended;
}

// Nothing may leave a thread's body: running out of memory is handed to
// the reader, which ends the run as it would on its own thread.
void CopyOnThread(void* state) {
  BlockCopy& c = *static_cast<BlockCopy*>(state);
  try {
    while (GoesOn(c)) Publish(c, CopyNext(c.copier));
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> hold(c.mutex);
    c.progress.ended = c.progress.outOfMemory = true;
    c.changed.notify_one();
  }
}

void StopCopier(BlockCopy& c, platform::HelperThread* thread) {
  {
    std::lock_guard<std::mutex> hold(c.mutex);
    c.stopAsked = true;
  }
  platform::JoinHelperThread(thread);
}

// More of the copy than readTo, or the end of copying. Without a second
// thread the reader copies the next stretch itself.
Progress AwaitCopy(BlockCopy& c, uint64_t readTo) {
  if (!c.onThread) Publish(c, CopyNext(c.copier));
  std::unique_lock<std::mutex> hold(c.mutex);
  c.changed.wait(hold, [&] { return c.progress.copied > readTo || c.progress.ended; });
  return c.progress;
}

// Everything copied is read back before a fault counts: an end-of-file mark
// in it ends the scan there, as the DOS copy stopped there.
BlockCopyFault ReadBack(BlockCopy& c, TextTranslation& translation, BlockSink sink,
                        const PageAlignedBuffer& buffer, int& error) {
  uint64_t readTo = 0;
  for (;;) {
    Progress now = AwaitCopy(c, readTo);
    while (readTo < now.copied) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size, now.copied - readTo));
      int64_t count = platform::ReadSomeAt(c.copier.copy, buffer.data, want, readTo);
      if (count < 0) {
        error = errno;
        return BlockCopyFault::kReadingCopy;
      }
      // Cut short by another program: the copy ends there.
      if (count == 0) return BlockCopyFault::kNone;
      readTo += static_cast<uint64_t>(count);
      size_t size = TranslateBlock(translation, buffer.data, static_cast<size_t>(count));
      sink.take(sink.scan, std::string_view(buffer.data, size));
      if (translation.markMet) return BlockCopyFault::kNone;
    }
    if (now.ended) {
      if (now.outOfMemory) throw std::bad_alloc();
      error = now.error;
      return now.fault;
    }
  }
}

void ScanOfRun(void* scan, std::string_view block) { ScanBlock(*static_cast<SessionScan*>(scan), block); }

}  // namespace

BlockSink SinkOf(SessionScan& scan) { return {ScanOfRun, &scan}; }

BlockCopyFault CopyAndScan(platform::FileHandle log, platform::FileHandle copy, TextTranslation& translation,
                           SessionScan& scan, const BlockCopyPlan& plan) {
  return CopyAndScan(log, copy, translation, SinkOf(scan), plan);
}

BlockCopyFault CopyAndScan(platform::FileHandle log, platform::FileHandle copy, TextTranslation& translation,
                           BlockSink sink, const BlockCopyPlan& plan) {
  BlockCopy c;
  c.copier.log = log;
  c.copier.copy = copy;
  c.copier.stretchBytes = std::max<size_t>(plan.stretchBytes, 1);
  c.copier.nextStretch = std::min(std::max<size_t>(plan.firstStretchBytes, 1), c.copier.stretchBytes);
  c.copier.bufferBytes = std::max<size_t>(plan.bufferBytes, 1);
  c.copier.sizeLimit = platform::FileSizeLimit();
  PageAlignedBuffer buffer;
  MakePageAligned(buffer, c.copier.bufferBytes);
  // A thread that cannot be had costs only the overlap.
  platform::HelperThread* copier =
      plan.secondThread ? platform::StartHelperThread(CopyOnThread, &c, "merol-copy") : nullptr;
  c.onThread = copier != nullptr;
  int error = 0;
  BlockCopyFault fault = BlockCopyFault::kNone;
  // The copier must have ended before `c` goes, however the scan ends.
  try {
    fault = ReadBack(c, translation, sink, buffer, error);
  } catch (...) {
    if (c.onThread) StopCopier(c, copier);
    throw;
  }
  if (c.onThread) StopCopier(c, copier);
  errno = error;
  return fault;
}
