// What the scans look for: a small description taken from the command line
// once, so that the scans know nothing of the switches. And what they found,
// the same for a DOS log and a binkd log.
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
  std::string keyword = " Merol: ";   // spaced form
  std::string delimiter = "/";
  int32_t addSeconds = 0, subtractSeconds = 0;
  bool binkd = false;  // /b
};

ScanTargets ScanTargetsOf(const SwitchTable& switches, const SearchObjects& objects);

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
};
