// What the scans look for: a small description taken from the command line
// once, so that the scans know nothing of the switches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

struct SwitchTable;
struct SearchObjects;

ScanTargets ScanTargetsOf(const SwitchTable& switches, const SearchObjects& objects);
