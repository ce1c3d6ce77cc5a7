/*
 * Builds the value that StartScan copies into a scan: an optional object's texts go in only when
 * its switch is nonzero, and the DOS scan tries them in the order added here.
 */
#include "search/scan_targets.h"

#include "base/records.h"

ScanTargets ScanTargetsOf(const SwitchTable& switches, const SearchObjects& objects) {
  ScanTargets targets;
  targets.names = {objects.primaryRaw, objects.primarySpaced};
  if (switches.secondaryObject) {
    // With these two the list holds four names, the most that NextPlace's fixed array in the DOS
    // scan has room for.
    targets.names.push_back(objects.secondarySpaced);
    targets.names.push_back(objects.secondaryRaw);
    targets.nameMatched = true;
  }
  // This assigns the whole list, so it must run before the end object's texts are appended, or it
  // would drop them.
  if (switches.stopObject) targets.endTexts = {objects.stopSpaced, objects.stopRaw};
  if (switches.endObject) {
    targets.endTexts.push_back(objects.endSpaced);
    targets.endTexts.push_back(objects.endRaw);
  }
  targets.keyword = objects.keywordSpaced;
  targets.delimiter = objects.exchangeDelimiter;
  targets.addSeconds = switches.addSeconds;
  targets.subtractSeconds = switches.subtractSeconds;
  targets.binkd = switches.binkdMode != 0;
  return targets;
}
