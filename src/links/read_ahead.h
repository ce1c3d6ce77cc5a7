// One pass of the links scan over the log, the log read on other threads a
// few blocks ahead of the scan: each block read, translated and marked
// there, so that the run's thread has only the scan itself to do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "links/links_scan.h"

// Blocks that the caches hold while both threads have them, and large
// enough that the threads seldom wait for each other. What the report
// computes depends neither on their size nor on the thread.
constexpr size_t kLinksBlockBytes = 128 * 1024;

struct ReadAheadPlan {
  size_t blockBytes = kLinksBlockBytes;
  size_t ringBlocks = 8;  // read ahead at most
  // Threads that read, taking turns at the blocks; with none, reading and
  // scanning take turns on the run's thread.
  size_t readers = 2;
};

struct PassRead {
  bool failed = false;  // a read failed; the blocks before it were scanned
  uint64_t bytes = 0;   // read from the file
};

// Reads from where the file stands, no further than `limit` bytes, not past
// an end-of-file mark nor past a short read, and feeds the scan every
// block, translated as the working copy is, in order. Any thread it starts
// has ended when it returns; where the file then stands is not said.
PassRead ReadPassAhead(int fd, uint64_t limit, LinksScan& scan, const ReadAheadPlan& plan = {});
