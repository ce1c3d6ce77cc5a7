#include "links/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/text_translation.h"
#include "platform/ending_signals.h"

namespace {

enum class BlockRead { kRead, kEnd, kFailed, kOutOfMemory };

struct AheadBlock {
  char* data = nullptr;
  size_t size = 0;     // as translated
  uint64_t bytes = 0;  // read from the file
  BlockRead outcome = BlockRead::kEnd;
  bool last = false;  // read, and nothing after it belongs to the pass
  LinksBlockMarks marks;
};

// What the reader reads by: fixed before it starts.
struct PassPlan {
  platform::FileHandle file;
  uint64_t start = 0;  // where the file stood
  uint64_t limit = 0;
  size_t blockBytes = 0;
  LinksMarking marking;
};

// Block k of the pass stands at start + k * blockBytes in the file: the
// blocks are read and translated in order, by one reader, since a block's
// text depends on those before it only through the translation (the log's
// line ends, a carriage return that ended the block before; the
// end-of-file mark ends the block it is in, and the scan takes no block
// after that one), and each is marked on its own.
void ReadBlockAt(const PassPlan& plan, TextTranslation& translation, uint64_t k, AheadBlock& block) {
  block.size = 0;
  block.bytes = 0;
  block.last = false;
  uint64_t offset = static_cast<uint64_t>(k) * plan.blockBytes;
  if (offset >= plan.limit) {
    block.outcome = BlockRead::kEnd;
    return;
  }
  size_t want = static_cast<size_t>(std::min<uint64_t>(plan.blockBytes, plan.limit - offset));
  int64_t count = platform::ReadSomeAt(plan.file, block.data, want, plan.start + offset);
  if (count <= 0) {
    block.outcome = count < 0 ? BlockRead::kFailed : BlockRead::kEnd;
    return;
  }
  block.outcome = BlockRead::kRead;
  block.bytes = static_cast<uint64_t>(count);
  block.size = TranslateBlock(translation, block.data, static_cast<size_t>(count));
  // A short read is the file's end as it stood: a block after it that a
  // mailer's later lines filled would not follow on from it.
  block.last = translation.markMet || static_cast<size_t>(count) < want;
  // Nothing may leave the reader's thread: the scan ends the run instead.
  try {
    MarkLinksBlock(plan.marking, std::string_view(block.data, block.size), block.marks);
  } catch (const std::bad_alloc&) {
    block.outcome = BlockRead::kOutOfMemory;
  }
}

bool EndsPass(const AheadBlock& block) { return block.outcome != BlockRead::kRead || block.last; }

// The ring: block k goes to slot k % ring.size(). A slot's `ready` is k + 1
// once block k is in it. Everything that both sides touch is kept under the
// mutex.
struct ReadAhead {
  PassPlan plan;
  TextTranslation translation;  // the reader's alone until it has ended
  PageAlignedBuffer storage;
  std::vector<AheadBlock> ring;
  std::vector<uint64_t> ready;
  std::mutex mutex;
  uint64_t scanned = 0;  // blocks the scan is done with
  bool stop = false;     // the scan has met the pass's end
  // A side that waits says what it waits for, so that the other wakes it
  // only then: a wake-up for every block would cost more than the block's
  // reading.
  std::condition_variable scanWakes;
  uint64_t scanWaitsFor = 0;  // 0: the scan does not wait; else blocks up to this - 1 ready
  std::condition_variable readerWakes;
  uint64_t readerNeeds = 0;  // 0: the reader does not wait; else blocks scanned
};

size_t Half(const ReadAhead& a) { return std::max<size_t>(1, a.ring.size() / 2); }

bool IsReady(const ReadAhead& a, uint64_t k) { return a.ready[k % a.ring.size()] == k + 1; }

// Whether the blocks the scan waits for are in, or the pass's end is.
bool ScanMayGoOn(const ReadAhead& a) {
  for (uint64_t k = a.scanned; k < a.scanWaitsFor; ++k) {
    if (!IsReady(a, k)) return false;
    if (EndsPass(a.ring[k % a.ring.size()])) return true;
  }
  return true;
}

// Block k may go into its slot once the scan is done with the block there
// before; a reader that has to wait waits until half of the ring is free.
uint64_t ScannedNeededFor(const ReadAhead& a, uint64_t k) {
  uint64_t free = k + 1 > a.ring.size() ? k + 1 - a.ring.size() : 0;
  return free == 0 ? 0 : std::max<uint64_t>(free, std::min<uint64_t>(free + Half(a) - 1, k));
}

void ReadOnThread(ReadAhead& a) {
  for (uint64_t k = 0;; ++k) {
    {
      std::unique_lock<std::mutex> hold(a.mutex);
      uint64_t needed = ScannedNeededFor(a, k);
      if (!a.stop && a.scanned < needed) {
        a.readerNeeds = needed;
        a.readerWakes.wait(hold, [&] { return a.stop || a.scanned >= needed; });
        a.readerNeeds = 0;
      }
      if (a.stop) return;
    }
    AheadBlock& block = a.ring[k % a.ring.size()];
    ReadBlockAt(a.plan, a.translation, k, block);
    bool ends = EndsPass(block);
    bool wake;
    {
      std::lock_guard<std::mutex> hold(a.mutex);
      a.ready[k % a.ring.size()] = k + 1;
      wake = a.scanWaitsFor != 0 && ScanMayGoOn(a);
      if (wake) a.scanWaitsFor = 0;
    }
    if (wake) a.scanWakes.notify_one();
    if (ends) return;
  }
}

void ReaderMain(void* ahead) { ReadOnThread(*static_cast<ReadAhead*>(ahead)); }

// The next block, once read: every block up to the pass's end comes.
AheadBlock& NextToScan(ReadAhead& a) {
  std::unique_lock<std::mutex> hold(a.mutex);
  if (!IsReady(a, a.scanned)) {
    a.scanWaitsFor = a.scanned + Half(a);
    a.scanWakes.wait(hold, [&] { return a.scanWaitsFor == 0; });
  }
  return a.ring[a.scanned % a.ring.size()];
}

void Scanned(ReadAhead& a, bool ends) {
  bool wake;
  {
    std::lock_guard<std::mutex> hold(a.mutex);
    ++a.scanned;
    a.stop = ends;
    wake = a.readerNeeds != 0 && (a.stop || a.scanned >= a.readerNeeds);
  }
  if (wake) a.readerWakes.notify_one();
}

void MakeRing(ReadAhead& a, size_t blocks) {
  const size_t bytes = a.plan.blockBytes;
  MakePageAligned(a.storage, blocks * bytes);
  char* first = a.storage.data;
  a.ring.resize(blocks);
  a.ready.assign(blocks, 0);
  for (size_t k = 0; k < blocks; ++k) a.ring[k].data = first + k * bytes;
}

void ScanBlock(LinksScan& scan, const AheadBlock& block) {
  ScanMarkedLinksBlock(scan, std::string_view(block.data, block.size), block.marks);
}

// Reading and scanning by turns: where the file has no place to read at
// (a pipe) or no thread can be had.
PassRead ReadPassInTurns(platform::FileHandle file, uint64_t limit, LinksScan& scan, size_t blockBytes) {
  ReadAhead a;
  a.plan = {file, 0, limit, blockBytes, MarkingOf(scan)};
  MakeRing(a, 1);
  AheadBlock& block = a.ring[0];
  PassRead read;
  read.translation = StartTranslation(!scan.binkd);
  while (!read.translation.markMet && read.bytes < limit) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(blockBytes, limit - read.bytes));
    int64_t count = platform::ReadSome(file, block.data, want);
    if (count <= 0) {
      read.failed = count < 0;
      break;
    }
    read.bytes += static_cast<uint64_t>(count);
    block.size = TranslateBlock(read.translation, block.data, static_cast<size_t>(count));
    MarkLinksBlock(a.plan.marking, std::string_view(block.data, block.size), block.marks);
    ScanBlock(scan, block);
  }
  return read;
}

// The reader must have ended before `a` goes.
PassRead ScanWhileReading(ReadAhead& a, LinksScan& scan) {
  PassRead read;
  for (;;) {
    AheadBlock& block = NextToScan(a);
    read.failed = block.outcome == BlockRead::kFailed;
    if (block.outcome == BlockRead::kRead) {
      ScanBlock(scan, block);
      read.bytes += block.bytes;
    }
    bool ends = EndsPass(block);
    Scanned(a, ends);
    if (block.outcome == BlockRead::kOutOfMemory) throw std::bad_alloc();
    if (ends) return read;
  }
}

}  // namespace

PassRead ReadPassAhead(platform::FileHandle file, uint64_t limit, LinksScan& scan,
                       const ReadAheadPlan& plan) {
  const size_t blockBytes = std::max<size_t>(plan.blockBytes, 1);
  int64_t start = plan.readerThread ? platform::CurrentPlace(file) : -1;
  if (start < 0) return ReadPassInTurns(file, limit, scan, blockBytes);
  ReadAhead a;
  a.plan = {file, static_cast<uint64_t>(start), limit, blockBytes, MarkingOf(scan)};
  a.translation = StartTranslation(!scan.binkd);
  MakeRing(a, std::max<size_t>(plan.ringBlocks, 1));
  platform::HelperThread* reader = platform::StartHelperThread(ReaderMain, &a, "merol-read");
  if (!reader) return ReadPassInTurns(file, limit, scan, blockBytes);
  PassRead read;
  try {
    read = ScanWhileReading(a, scan);
  } catch (...) {
    // A scan that runs out of memory stops the reader before `a` goes.
    {
      std::lock_guard<std::mutex> hold(a.mutex);
      a.stop = true;
    }
    a.readerWakes.notify_one();
    platform::JoinHelperThread(reader);
    throw;
  }
  a.readerWakes.notify_one();
  platform::JoinHelperThread(reader);
  read.translation = a.translation;
  return read;
}
