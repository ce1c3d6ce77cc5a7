/*
 * Turns the run's switches and objects into the texts and offsets a scan matches by, and judges a
 * pair of clocks found in a log by direction and difference.
 */
#include "search/scan_targets.h"

#include "base/numbers.h"
#include "base/records.h"

ScanTargets ScanTargetsOf(const SwitchTable& switches, const SearchObjects& objects) {
  ScanTargets targets;
  targets.names = {objects.primaryRaw, objects.primarySpaced};
  if (switches.secondaryObject) {
    targets.names.push_back(objects.secondarySpaced);
    targets.names.push_back(objects.secondaryRaw);
    targets.nameMatched = true;
  }
  targets.addSeconds = switches.addSeconds;
  targets.subtractSeconds = switches.subtractSeconds;
  targets.binkd = switches.binkdMode != 0;
  // The names and offsets set above serve /b too; from here on the end texts stay empty, and
  // keyword and delimiter keep their defaults.
  if (targets.binkd) return targets;
  // This assigns the whole list, so it must come before the /e texts are appended.
  if (switches.stopObject) targets.endTexts = {objects.stopSpaced, objects.stopRaw};
  if (switches.endObject) {
    targets.endTexts.push_back(objects.endSpaced);
    targets.endTexts.push_back(objects.endRaw);
  }
  targets.keyword = objects.keywordSpaced;
  targets.delimiter = objects.exchangeDelimiter;
  return targets;
}

ScanTargets ScanTargetsOf(const CommandLine& line) {
  ScanTargets targets = ScanTargetsOf(line.switches, line.objects);
  targets.logName = line.mailerLogName;
  return targets;
}

void TakeClocks(ExchangeReading& reading, int32_t ours, int32_t them, int32_t addSeconds,
                int32_t subtractSeconds) {
  reading.ours = ours;
  reading.them = Sub32(Add32(them, addSeconds), subtractSeconds);
  // Ours 0x40 and them 0x38, with no offsets, give -8: kLess, with a difference of 8.
  int32_t apart = Sub32(reading.them, reading.ours);
  if (apart == 0) {
    reading.direction = Direction::kSynchronized;
  } else if (apart > 0) {
    reading.direction = Direction::kMore;
    reading.difference = apart;
  } else {
    reading.direction = Direction::kLess;
    reading.difference = Neg32(apart);
  }
}
