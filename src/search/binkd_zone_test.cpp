#include "search/binkd_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/system.h"
#include "support/scratch_file.h"

namespace {

struct EndingCase {
  std::string contents;
  // Kept apart from the length of contents so that a case can pose as a log that grew or shrank.
  uint64_t size;  // as the log was when its time of change was taken
  bool known;
  std::string lastLine;
};

TEST(ReadLogEnding, TheLastCompleteLineOfTheBytesAsTheyWere) {
  const std::string line = "- 23 Dec 03:05:00 [100] done\n";
  const std::string longLine = "- 23 Dec 03:05:00 [100] " + std::string(kLogEndingBytes, 'x') + "\n";
  const EndingCase cases[] = {
      {line, line.size(), true, line.substr(0, line.size() - 1)},
      {"first\n" + line, 6 + line.size(), true, line.substr(0, line.size() - 1)},
      {"\r\n", 2, true, "\r"},
      {"", 0, false, ""},
      {"- 23 Dec 03:05:00 [100] do", 26, false, ""},  // still being written
      {line + "- 23", line.size(), false, ""},        // grew after its time of change was taken
      {line, line.size() + 1, false, ""},             // cut short since
      {longLine, longLine.size(), false, ""},         // begins before the bytes looked at
      {"a\n" + longLine.substr(2), longLine.size(), false, ""},
  };
  for (const EndingCase& c : cases) {
    platform::FileHandle file = ScratchFile(c.contents);
    LogEnding ending = ReadLogEnding(file, c.size, 1797995100);
    platform::CloseFile(file);
    EXPECT_EQ(ending.known, c.known) << c.contents.substr(0, 40);
    EXPECT_EQ(ending.lastLine, c.lastLine) << c.contents.substr(0, 40);
    if (c.known) {
      EXPECT_EQ(ending.modified, 1797995100);
    }
  }
}

TEST(UtcOffsetText, SignHoursMinutes) {
  EXPECT_EQ(UtcOffsetText(0), "UTC+00:00");
  EXPECT_EQ(UtcOffsetText(19800), "UTC+05:30");
  EXPECT_EQ(UtcOffsetText(-18000), "UTC-05:00");
  // The sign is split off before dividing: 9000 gives 2 hours and 30 minutes, where flooring -9000
  // would give -3 hours.
  EXPECT_EQ(UtcOffsetText(-9000), "UTC-02:30");
  EXPECT_EQ(UtcOffsetText(50400), "UTC+14:00");
  EXPECT_EQ(UtcOffsetText(-75), "UTC-00:01:15");
}

// The offset is named by where it came from: TZ, or without it the
// system's own zone setting.
TEST(ZoneMismatchText, NamesWhereTheOffsetCameFrom) {
  const char* saved = std::getenv("TZ");
  std::string held = saved ? saved : "";
  ZoneCheck check{true, 0, 3600};
  platform::SetEnvironment("TZ", "CET-1");
  EXPECT_EQ(ZoneMismatchText(check, "binkd.log"),
            "binkd.log was written at UTC+00:00, TZ here gives UTC+01:00: run merol with binkd's TZ");
  platform::SetEnvironment("TZ", nullptr);
#ifdef _WIN32
  const std::string own = "Windows' zone setting";
#else
  const std::string own = "/etc/localtime";
#endif
  EXPECT_EQ(ZoneMismatchText(check, "binkd"),
            "binkd was written at UTC+00:00, " + own + " here gives UTC+01:00: run merol with binkd's TZ");
  platform::SetEnvironment("TZ", saved ? held.c_str() : nullptr);
}

}  // namespace
