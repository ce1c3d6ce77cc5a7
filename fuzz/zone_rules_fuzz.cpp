// The zone rules on arbitrary TZ texts and zone files: every moment's local
// time lies within its fields' ranges, and the moments found for it
// include the moment itself and each read back to the same fields.
//
// Input: 'T' and a TZ text, or the bytes of a zone file.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zone_rules.h"
#include "support/fuzz.h"

namespace {

void CheckFields(const std::tm& f) {
  FUZZ_CHECK(f.tm_mon >= 0 && f.tm_mon <= 11);
  FUZZ_CHECK(f.tm_mday >= 1 && f.tm_mday <= 31);
  FUZZ_CHECK(f.tm_hour >= 0 && f.tm_hour <= 23 && f.tm_min >= 0 && f.tm_min <= 59);
  FUZZ_CHECK(f.tm_sec >= 0 && f.tm_sec <= 59 && f.tm_wday >= 0 && f.tm_wday <= 6);
  FUZZ_CHECK(f.tm_yday >= 0 && f.tm_yday <= 365);
}

void CheckMoment(const platform::Zone& zone, int64_t moment) {
  platform::ZoneReading reading = platform::ReadingAt(zone, moment);
  std::tm local = platform::LocalFieldsOf(moment, reading);
  CheckFields(local);
  std::optional<int64_t> asUtc = platform::LocalSecondsOf(local);
  FUZZ_CHECK(asUtc && *asUtc == moment + reading.offset);
  std::vector<int64_t> found =
      platform::MomentsShowing(local, platform::OffsetsNear(zone, *asUtc),
                               [&zone](int64_t t) { return platform::ReadingAt(zone, t); });
  bool itself = false;
  for (int64_t t : found) {
    itself = itself || t == moment;
    FUZZ_CHECK(platform::SameLocalFields(platform::LocalFieldsOf(t, platform::ReadingAt(zone, t)), local));
  }
  FUZZ_CHECK(itself);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  platform::Zone zone;
  if (!input.empty() && input[0] == 'T') {
    zone.rule = platform::ZoneRuleOf(input.substr(1));
  } else if (std::optional<platform::ZoneTable> table = platform::ZoneTableOf(input)) {
    zone.fromTable = true;
    zone.table = *table;
  } else {
    return 0;
  }
  // Either side of each change the table holds, and moments from 1901 to
  // 2200, the 2038 wrap among them.
  for (int64_t change : zone.table.changes)
    if (change > -(int64_t{1} << 40) && change < (int64_t{1} << 40))
      for (int64_t t = change - 1; t <= change; ++t) CheckMoment(zone, t);
  for (int64_t t = -2147483648LL; t < 7258118400LL; t += 86400 * 97 + 3607) CheckMoment(zone, t);
  for (int64_t t : {int64_t{2147483647}, int64_t{2147483648}, int64_t{0}, int64_t{-1}}) CheckMoment(zone, t);
  return 0;
}
