// The calendar both ways, against the C library's own UTC reading.
#include "base/calendar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

std::string Fields(const std::tm& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d wday %d yday %d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday);
  return text;
}

TEST(Calendar, UtcTimeOfKnownMoments) {
  struct Case {
    int64_t seconds;
    const char* fields;
  } cases[] = {
      {0, "1970-01-01 00:00:00 wday 4 yday 0"},           {-1, "1969-12-31 23:59:59 wday 3 yday 364"},
      {951782400, "2000-02-29 00:00:00 wday 2 yday 59"},  {2147483648, "2038-01-19 03:14:08 wday 2 yday 18"},
      {4107542399, "2100-02-28 23:59:59 wday 0 yday 58"}, {4107542400, "2100-03-01 00:00:00 wday 1 yday 59"},
      {-2208988800, "1900-01-01 00:00:00 wday 1 yday 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fields(UtcTimeOf(c.seconds)), c.fields) << c.seconds;
    EXPECT_EQ(SecondsOfUtcFields(UtcTimeOf(c.seconds)), c.seconds);
  }
}

// Every few hours over three centuries, where the C library reads them.
TEST(Calendar, UtcTimeOfAgreesWithTheLibrary) {
  for (int64_t s = -2208988800; s < 7258118400; s += 7 * 3600 + 13) {
    std::time_t t = static_cast<std::time_t>(s);
    const std::tm* library = std::gmtime(&t);
    if (!library) continue;  // some libraries read no time before 1970
    ASSERT_EQ(Fields(UtcTimeOf(s)), Fields(*library)) << s;
    ASSERT_EQ(SecondsOfUtcFields(UtcTimeOf(s)), s);
  }
}

}  // namespace
