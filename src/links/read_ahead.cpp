#include "links/read_ahead.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "platform/ending_signals.h"
#include "search/block_copy.h"

namespace {

// The kernel copies into a buffer that starts on a page faster on some
// processors (bench/README.md, the block copy).
constexpr size_t kPageBytes = 4096;

struct AheadBlock {
  char* data = nullptr;
  size_t size = 0;  // as translated
  LinksBlockMarks marks;
};

// The reading side's own state: only the reader touches it until the pass
// has ended.
struct Reader {
  int fd = -1;
  uint64_t limit = 0;
  size_t blockBytes = 0;
  LinksMarking marking;
  uint64_t bytes = 0;
  bool endMarkSeen = false;
};

// The ring: the scan owns the blocks from `scanned` up to `read`, the reader
// the rest. The counts and flags are kept under the mutex.
struct ReadAhead {
  Reader reader;
  std::vector<char> storage;
  std::vector<AheadBlock> ring;
  std::mutex mutex;
  std::condition_variable blocksRead, roomMade;
  uint64_t read = 0, scanned = 0;
  bool ended = false, failed = false;
  bool scanWaits = false, readerWaits = false;
};

enum class BlockRead { kRead, kEnd, kFailed };

BlockRead ReadBlock(Reader& r, AheadBlock& block) {
  if (r.endMarkSeen || r.bytes >= r.limit) return BlockRead::kEnd;
  size_t want = static_cast<size_t>(std::min<uint64_t>(r.blockBytes, r.limit - r.bytes));
  ssize_t count = ReadSome(r.fd, block.data, want);
  if (count < 0) return BlockRead::kFailed;
  if (count == 0) return BlockRead::kEnd;
  r.bytes += static_cast<uint64_t>(count);
  block.size = TranslateText(block.data, static_cast<size_t>(count), &r.endMarkSeen);
  MarkLinksBlock(r.marking, std::string_view(block.data, block.size), block.marks);
  return BlockRead::kRead;
}

// A side that has to wait waits until half of the ring is ready for it: a
// wake-up for every block would cost more than the block's reading.
size_t Half(const ReadAhead& a) { return std::max<size_t>(1, a.ring.size() / 2); }
size_t Room(const ReadAhead& a) { return a.ring.size() - static_cast<size_t>(a.read - a.scanned); }

AheadBlock& NextToRead(ReadAhead& a) {
  std::unique_lock<std::mutex> hold(a.mutex);
  if (Room(a) == 0) {
    a.readerWaits = true;
    a.roomMade.wait(hold, [&] { return Room(a) >= Half(a); });
    a.readerWaits = false;
  }
  return a.ring[a.read % a.ring.size()];
}

void Publish(ReadAhead& a, BlockRead outcome) {
  bool wake;
  {
    std::lock_guard<std::mutex> hold(a.mutex);
    if (outcome == BlockRead::kRead) {
      ++a.read;
    } else {
      a.ended = true;
      a.failed = outcome == BlockRead::kFailed;
    }
    wake = a.scanWaits && (a.ended || a.read - a.scanned >= Half(a));
  }
  if (wake) a.blocksRead.notify_one();
}

void* ReadOnThread(void* state) {
  ReadAhead& a = *static_cast<ReadAhead*>(state);
  BlockRead outcome;
  do {
    outcome = ReadBlock(a.reader, NextToRead(a));
    Publish(a, outcome);
  } while (outcome == BlockRead::kRead);
  return nullptr;
}

// The next block read, or null at the pass's end.
const AheadBlock* NextToScan(ReadAhead& a) {
  std::unique_lock<std::mutex> hold(a.mutex);
  if (a.read == a.scanned && !a.ended) {
    a.scanWaits = true;
    a.blocksRead.wait(hold, [&] { return a.ended || a.read - a.scanned >= Half(a); });
    a.scanWaits = false;
  }
  return a.read > a.scanned ? &a.ring[a.scanned % a.ring.size()] : nullptr;
}

void Scanned(ReadAhead& a) {
  bool wake;
  {
    std::lock_guard<std::mutex> hold(a.mutex);
    ++a.scanned;
    wake = a.readerWaits && Room(a) >= Half(a);
  }
  if (wake) a.roomMade.notify_one();
}

void ScanBlock(LinksScan& scan, const AheadBlock& block) {
  ScanMarkedLinksBlock(scan, std::string_view(block.data, block.size), block.marks);
}

// The reader needs little stack. It starts with the signals that end a run
// held, so that their handler always runs on the run's own thread.
bool StartReader(ReadAhead& a, pthread_t* thread) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  sigset_t previous = HoldEndingSignals();
  bool started = pthread_create(thread, &attributes, ReadOnThread, &a) == 0;
  RestoreSignalMask(previous);
  pthread_attr_destroy(&attributes);
  if (started) pthread_setname_np(*thread, "merol-read");
  return started;
}

void MakeRing(ReadAhead& a, size_t blocks) {
  const size_t bytes = a.reader.blockBytes;
  a.storage.resize(blocks * bytes + kPageBytes);
  uintptr_t start = reinterpret_cast<uintptr_t>(a.storage.data());
  char* first = a.storage.data() + (kPageBytes - start % kPageBytes) % kPageBytes;
  a.ring.resize(blocks);
  for (size_t k = 0; k < blocks; ++k) a.ring[k].data = first + k * bytes;
}

}  // namespace

PassRead ReadPassAhead(int fd, uint64_t limit, LinksScan& scan, const ReadAheadPlan& plan) {
  ReadAhead a;
  a.reader.fd = fd;
  a.reader.limit = limit;
  a.reader.blockBytes = std::max<size_t>(plan.blockBytes, 1);
  a.reader.marking = MarkingOf(scan);
  MakeRing(a, plan.secondThread ? std::max<size_t>(plan.ringBlocks, 1) : 1);
  // A thread that cannot be had costs only the overlap.
  pthread_t thread;
  if (!plan.secondThread || !StartReader(a, &thread)) {
    BlockRead outcome;
    while ((outcome = ReadBlock(a.reader, a.ring[0])) == BlockRead::kRead) ScanBlock(scan, a.ring[0]);
    return {outcome == BlockRead::kFailed, a.reader.bytes};
  }
  for (const AheadBlock* block = NextToScan(a); block; block = NextToScan(a)) {
    ScanBlock(scan, *block);
    Scanned(a);
  }
  pthread_join(thread, nullptr);
  return {a.failed, a.reader.bytes};
}
