// The block copy: the mailer log copied into the working copy as it is, by
// the kernel where it can, each stretch of the copy read back and scanned
// while the next one is copied. The scan sees the copy through the text
// translation, as the DOS copy wrote it.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/text_translation.h"
#include "platform/files.h"
#include "search/session_scan.h"

enum class BlockCopyFault { kNone, kReadingLog, kWritingCopy, kReadingCopy };

// Sizes are bounds on what one step moves; none of them can be seen in what
// the scan finds.
struct BlockCopyPlan {
  size_t firstStretchBytes = 256 * 1024;  // small, so that the scan starts early
  size_t stretchBytes = 4 * 1024 * 1024;  // one kernel copy at most; they double up to this
  size_t bufferBytes = 128 * 1024;        // each read back, and each read where the kernel will not copy
  bool secondThread = true;               // copy while the scan reads; without, they take turns
};

// Where the translated copy goes, block by block: a run's scan, or the
// links scan of --consensus.
struct BlockSink {
  void (*take)(void* scan, std::string_view block);
  void* scan;
};

// Copies log, from its offset, into copy (empty, open for reading and
// writing) until the log ends or the translation has met an end-of-file
// mark, and feeds the sink the copy as translated. A log that grows
// meanwhile is copied to where the kernel then says it ends; one cut short
// ends where it was cut. Any thread it starts has ended when it returns.
// After a fault, errno holds the system's reason.
BlockCopyFault CopyAndScan(platform::FileHandle log, platform::FileHandle copy, TextTranslation& translation,
                           BlockSink sink, const BlockCopyPlan& plan = {});
BlockCopyFault CopyAndScan(platform::FileHandle log, platform::FileHandle copy, TextTranslation& translation,
                           SessionScan& scan, const BlockCopyPlan& plan = {});
// The sink of a run's scan.
BlockSink SinkOf(SessionScan& scan);
