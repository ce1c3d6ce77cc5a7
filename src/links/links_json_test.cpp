/*
 * Pins, byte for byte, the text that JsonString and LocalIsoText give for tables of inputs.
 */
#include "links/links_json.h"

#include <gtest/gtest.h>

#include <string>

#include "support/zone_fixture.h"

namespace {

constexpr int64_t kDec23 = 1797984000;  // 2026-12-23 00:00 UTC

using LocalIsoTextTest = ZoneTest;

}  // namespace

// Escaping works on single bytes, not on UTF-8 characters: the pair c3 a9 becomes two escapes. The
// string that starts with a NUL needs its length given, or it would end up empty.
TEST(JsonString, QuotesBackslashesAndEveryByteOutsidePrintableAscii) {
  struct Case {
    std::string text, json;
  } cases[] = {
      {"2:250/1@fidonet", "\"2:250/1@fidonet\""},
      {"", "\"\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {std::string("\0\n\t\x1f", 4), "\"\\u0000\\u000a\\u0009\\u001f\""},
      {"\x7f\x80\xc3\xa9\xff", "\"\\u007f\\u0080\\u00c3\\u00a9\\u00ff\""},
      {"<&'>", "\"<&'>\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

TEST_F(LocalIsoTextTest, LocalTimeWithItsDistanceFromUtc) {
  struct Case {
    const char* zone;
    std::string text;
  } cases[] = {
      {"UTC0", "2026-12-23T03:12:07+00:00"},
      {"CET-1", "2026-12-23T04:12:07+01:00"},
      {"<-0330>3:30", "2026-12-22T23:42:07-03:30"},
      {"<+0545>-5:45", "2026-12-23T08:57:07+05:45"},
      // No whole number of minutes: ISO 8601 has no form for it, so UTC.
      {"<+001730>-0:17:30", "2026-12-23T03:12:07Z"},
  };
  for (const Case& c : cases) {
    // POSIX zone strings count west as positive, so CET-1 is an hour ahead of UTC.
    UseZone(c.zone);
    EXPECT_EQ(LocalIsoText(kDec23 + 3 * 3600 + 12 * 60 + 7), c.text) << c.zone;
  }
}
