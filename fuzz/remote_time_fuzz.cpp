// The reader of the remote's TIME text on arbitrary text: what it accepts is
// a real instant whose canonical text reads back to the same fields; what it
// refuses comes with a reason.
//
// Input: the text.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "search/remote_time.h"
#include "support/fuzz.h"

namespace {

bool SameFields(const DateTimeFields& a, const DateTimeFields& b) {
  return a.weekday == b.weekday && a.day == b.day && a.month == b.month && a.year == b.year &&
         a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
         a.secondsGiven == b.secondsGiven && a.zoneEastSeconds == b.zoneEastSeconds;
}

void CheckRanges(const DateTimeFields& f) {
  FUZZ_CHECK(f.weekday >= -1 && f.weekday <= 6);
  FUZZ_CHECK(f.month >= 0 && f.month <= 11);
  FUZZ_CHECK(f.year >= 1900 && f.year <= 9999);
  FUZZ_CHECK(f.day >= 1 && f.day <= 31);
  FUZZ_CHECK(f.hour >= 0 && f.hour <= 23);
  FUZZ_CHECK(f.minute >= 0 && f.minute <= 59);
  FUZZ_CHECK(f.second >= 0 && f.second <= 59);
  FUZZ_CHECK(f.secondsGiven || f.second == 0);
  FUZZ_CHECK(f.zoneEastSeconds % 60 == 0);
  FUZZ_CHECK(f.zoneEastSeconds >= -(23 * 3600 + 59 * 60) && f.zoneEastSeconds <= 23 * 3600 + 59 * 60);
}

// The C library's count for the same UTC fields: it also normalises a day
// that does not exist, which then shows as other fields.
void CheckAgainstTheCLibrary(const DateTimeFields& f, int64_t seconds) {
  std::tm utc{};
  utc.tm_year = f.year - 1900;
  utc.tm_mon = f.month;
  utc.tm_mday = f.day;
  utc.tm_hour = f.hour;
  utc.tm_min = f.minute;
  utc.tm_sec = f.second;
  int64_t expected = platform::UtcSeconds(&utc) - f.zoneEastSeconds;
  FUZZ_CHECK(seconds == expected);
  FUZZ_CHECK(utc.tm_mday == f.day && utc.tm_mon == f.month);  // the date exists
}

void CheckReadsAs(const std::string& text, const DateTimeFields& fields) {
  DateTimeFields again;
  std::string reason;
  FUZZ_CHECK(ReadDateTime(text, again, &reason));
  FUZZ_CHECK(SameFields(again, fields));
}

}  // namespace

static int FuzzOne(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  DateTimeFields fields, untouched;
  untouched.day = 17;
  fields = untouched;
  std::string reason;
  bool accepted = ReadDateTime(text, fields, &reason);
  RemoteTime time;
  bool remote = ReadRemoteTime(text, time);
  FUZZ_CHECK(remote == accepted);
  if (!accepted) {
    FUZZ_CHECK(!reason.empty());
    FUZZ_CHECK(SameFields(fields, untouched));
    FUZZ_CHECK(!ReadDateTime(text, fields, nullptr));
    return 0;
  }
  FUZZ_CHECK(reason.empty());
  CheckRanges(fields);
  int64_t seconds = SecondsSince1970(fields);
  FUZZ_CHECK(time.seconds == seconds && time.year == fields.year);
  CheckAgainstTheCLibrary(fields, seconds);

  // The canonical text reads back to the same fields, so to the same time,
  // and so do blanks and comments around what was accepted.
  std::string canonical = FormatDateTime(fields);
  CheckReadsAs(canonical, fields);
  FUZZ_CHECK(ReadRemoteTime(canonical, time) && time.seconds == seconds);
  CheckReadsAs(" (a \\) (nested) comment)\t" + std::string(text) + "\t(x) ", fields);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzOne(data, size); }
