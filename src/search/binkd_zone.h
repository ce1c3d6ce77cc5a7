// Our zone against binkd's. binkd writes its prefix in its own local time
// and names no zone; a run reads the prefix in its own TZ. The log's last
// line was written when the file last changed, so where that line's prefix
// and the time of change lie a whole number of quarter hours apart, give
// or take a little, that number is binkd's offset then. A log copied or
// touched later almost never lands so close: then nothing can be told.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// The tail of a log that stood still while it was read.
struct LogEnding {
  bool known = false;
  std::string lastLine;  // its last complete line, without the newline
  int64_t modified = 0;  // its time of change, seconds since 1970
};

// A last line is looked for within this many bytes of the end.
constexpr size_t kLogEndingBytes = 4096;

// The last complete line of a file that is `size` bytes long, as it was
// when it last changed at `modified`. Nothing is known when the file is
// not that long now, or its last line has no newline.
LogEnding ReadLogEnding(platform::FileHandle file, uint64_t size, int64_t modified);

// The moment a binkd log's prefixes are dated by: its time of change where
// its last line was written then (that line's prefix, whatever binkd's
// zone, within two days of it), else, for a log touched, copied or still
// being written, the run's clock `now`.
int64_t DatingMomentOf(const LogEnding& ending, int64_t now);
// The same of the log open as `log`, as it stands, by the run's clock.
int64_t DatingMomentOfLog(platform::FileHandle log);

// The prefix may stand this far from a whole number of quarter hours, for
// the moments between binkd's clock read and the write.
constexpr int64_t kZoneSlackSeconds = 2;
// No zone is further from UTC.
constexpr int64_t kZoneOffsetMaxSeconds = 14 * 3600;

struct ZoneCheck {
  bool told = false;      // the time of change told binkd's offset
  int64_t binkdEast = 0;  // seconds east of UTC
  int64_t oursEast = 0;   // TZ's at the same moment
};

ZoneCheck CheckBinkdZone(const LogEnding& ending);
inline bool ZonesDiffer(const ZoneCheck& check) { return check.told && check.binkdEast != check.oursEast; }

// "UTC+05:30", "UTC-03:00"
std::string UtcOffsetText(int64_t east);
// "binkd.log was written at UTC+00:00, TZ here gives UTC+01:00: run merol
// with binkd's TZ", for zones that differ; without TZ the offset's source
// is named in place of TZ.
std::string ZoneMismatchText(const ZoneCheck& check, std::string_view logName);
