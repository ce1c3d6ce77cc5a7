// What the scans look for: a small description taken from the command line
// once, so that the scans know nothing of the switches. And what they found,
// the same whatever the kind of log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/records.h"

struct ScanTargets {
  // The remote's IDs, in the order a session's matched object is chosen:
  // the primary object raw and spaced, then with /o the secondary one
  // spaced and raw.
  std::vector<std::string> names;
  bool nameMatched = false;           // /o: tell which object a session matched
  std::vector<std::string> endTexts;  // DOS logs: the /x then the /e object, spaced then raw
  std::string keyword = kKeywordSpaced;
  std::string delimiter = "/";
  int32_t addSeconds = 0, subtractSeconds = 0;
  bool binkd = false;   // /b
  std::string logName;  // the mailer log, as the reasons name it
};

// Under /b the DOS search's own switches are left out: a binkd log is read
// by its own rules.
ScanTargets ScanTargetsOf(const SwitchTable& switches, const SearchObjects& objects);
// The same, for the run's scan of the mailer log it names.
ScanTargets ScanTargetsOf(const CommandLine& line);

struct ScanOutcome {
  // Read attempts, the one that met the end included; a DOS log's only up to
  // its first session, since they are reported only when there is none.
  uint64_t lineCount = 0;
  uint64_t sessionCount = 0;  // sessions with the remote
  bool readingFound = false;
  ExchangeReading reading;  // the last one
  // The name that the last session start held (binkd logs: that the
  // session of the reading named first in the names' order).
  std::string matchedObject;
  // binkd logs: the latest TIME text of a counting session, when it came
  // after every usable one and could not be read: the remote's name, and why.
  std::string unusedTimeFrom, unusedTimeBecause;
  // binkd logs without a reading: why the latest session with the remote
  // gave none, where the line above does not say it already: the remote's
  // name (the first of the names it named), and why.
  std::string noReadingFrom, noReadingBecause;
  // A DOS log whose session started on a line of binkd's shape: /b was
  // likely forgotten.
  bool looksLikeBinkd = false;
};

// The reading of ours and them as a log gave them, whatever its kind: the
// offsets applied to them, and the two compared by their 32-bit difference,
// so that a reading across the 2038 wrap keeps its sign. Equal clocks leave
// the difference as it was.
void TakeClocks(ExchangeReading& reading, int32_t ours, int32_t them, int32_t addSeconds,
                int32_t subtractSeconds);
