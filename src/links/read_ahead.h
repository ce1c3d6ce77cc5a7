// One pass of the links scan over the log, the log read on another thread a
// few blocks ahead of the scan: each block read, translated and marked
// there, so that the run's thread has only the scan itself to do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text_translation.h"
#include "links/links_scan.h"
#include "platform/files.h"

// Blocks that the caches hold while both threads have them, and large
// enough that the threads seldom wait for each other. What the report
// computes depends neither on their size nor on the thread.
constexpr size_t kLinksBlockBytes = 128 * 1024;

struct ReadAheadPlan {
  size_t blockBytes = kLinksBlockBytes;
  size_t ringBlocks = 8;  // read ahead at most
  // A thread that reads; without, reading and scanning take turns on the
  // run's thread. A second reader, taking turns at the blocks, no longer
  // paid once the text translation went 32 bytes at a time.
  bool readerThread = true;
};

struct PassRead {
  bool failed = false;          // a read failed; the blocks before it were scanned
  uint64_t bytes = 0;           // read from the file
  TextTranslation translation;  // as it ended: where an end-of-file mark stood
};

// Reads from where the file stands (the log's start), no further than
// `limit` bytes, not past an end-of-file mark (of a DOS log) nor past a
// short read, and feeds the scan every block, translated as the working
// copy is, in order. Any thread it starts
// has ended when it returns; where the file then stands is not said.
PassRead ReadPassAhead(platform::FileHandle file, uint64_t limit, LinksScan& scan,
                       const ReadAheadPlan& plan = {});
