#include "platform/zone_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include "platform/local_time.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

constexpr int64_t kDay = 86400;

std::string ZoneDirectory() {
  const char* set = std::getenv("TZDIR");
  return set && *set ? set : "/usr/share/zoneinfo";
}

std::string Fields(const std::tm& t) {
  char text[96];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d wday %d yday %d dst %d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday, t.tm_isdst);
  return text;
}

// Runs a test in a zone and restores the one before.
class InZone {
 public:
  explicit InZone(const std::string& zone) {
    if (const char* was = std::getenv("TZ")) before_ = was;
    Set(zone);
  }
  ~InZone() { Set(before_ ? *before_ : ""); }

 private:
  static void Set(const std::string& zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone.c_str());
#else
    if (zone.empty())
      unsetenv("TZ");
    else
      setenv("TZ", zone.c_str(), 1);
    tzset();
#endif
  }
  std::optional<std::string> before_;
};

// ---- Zone files built here, byte by byte.

struct Kind {
  int32_t offset;
  bool dst;
};

void Put(std::string& out, uint64_t v, int width) {
  for (int k = width - 1; k >= 0; --k) out.push_back(static_cast<char>(v >> (8 * k) & 0xFF));
}

std::string Body(const std::vector<int64_t>& at, const std::vector<uint8_t>& kinds,
                 const std::vector<Kind>& types, int width) {
  std::string out;
  for (int64_t t : at) Put(out, static_cast<uint64_t>(t), width);
  for (uint8_t k : kinds) out.push_back(static_cast<char>(k));
  for (const Kind& k : types) {
    Put(out, static_cast<uint32_t>(k.offset), 4);
    out.push_back(k.dst ? 1 : 0);
    out.push_back(0);
  }
  out += "ZZZ";  // the one abbreviation every type names
  out.push_back(0);
  return out;
}

std::string Header(char version, size_t changes, size_t types) {
  std::string out = "TZif";
  out.push_back(version);
  out.append(15, '\0');
  for (uint64_t count :
       {uint64_t{0}, uint64_t{0}, uint64_t{0}, uint64_t{changes}, uint64_t{types}, uint64_t{4}})
    Put(out, count, 4);
  return out;
}

// A version 1 file holds the 32-bit table only; a later one holds a 32-bit
// table that glibc skips, then the 64-bit one and the footer.
std::string ZoneFile(char version, const std::vector<int64_t>& at, const std::vector<uint8_t>& kinds,
                     const std::vector<Kind>& types, const std::string& footer) {
  if (version == '\0') return Header(version, at.size(), types.size()) + Body(at, kinds, types, 4);
  return Header(version, 0, 1) + Body({}, {}, {types[0]}, 4) + Header(version, at.size(), types.size()) +
         Body(at, kinds, types, 8) + "\n" + footer + "\n";
}

std::string Written(const std::string& name, const std::string& bytes) {
  std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(ZoneFiles, ReadByVersion) {
  const int64_t early = -2000000000, late = 4102444800;  // 1906, 2100
  std::string v1 =
      ZoneFile('\0', {early, 0, 100000}, {1, 0, 2}, {{3600, false}, {7200, true}, {-1800, false}}, "");
  std::string v3 = ZoneFile('3', {early, late}, {1, 0}, {{3600, false}, {7200, true}}, "<+05>-5");
  std::optional<ZoneTable> one = ZoneTableOf(v1), three = ZoneTableOf(v3);
  ASSERT_TRUE(one && three);
  Zone zone;
  zone.fromTable = true;
  zone.table = *one;
  // Before the table: the first standard time; after it: the last reading.
  EXPECT_EQ(ReadingAt(zone, early - 1).offset, 3600);
  EXPECT_EQ(ReadingAt(zone, early).offset, 7200);
  EXPECT_EQ(ReadingAt(zone, -1).offset, 7200);
  EXPECT_EQ(ReadingAt(zone, 0).offset, 3600);
  EXPECT_EQ(ReadingAt(zone, 100000).offset, -1800);
  EXPECT_FALSE(one->later);
  zone.table = *three;
  EXPECT_EQ(ReadingAt(zone, late - 1).offset, 7200);
  EXPECT_EQ(ReadingAt(zone, late).offset, 5 * 3600);  // past the table, by the footer
  EXPECT_EQ(ReadingAt(zone, int64_t{1} << 40).offset, 5 * 3600);

  std::string path = Written("merol-zone-read", v3);
  Zone named = ZoneOfSetting(":" + path, "/nowhere");
  std::remove(path.c_str());
  ASSERT_TRUE(named.fromTable);
  EXPECT_EQ(ReadingAt(named, late).offset, 5 * 3600);

  for (size_t cut : {size_t{3}, size_t{43}, v3.size() / 2})
    EXPECT_FALSE(ZoneTableOf(v3.substr(0, cut))) << cut;
  std::string badIndex = ZoneFile('2', {0}, {2}, {{0, false}, {60, true}}, "");
  EXPECT_FALSE(ZoneTableOf(badIndex));
  std::string outOfOrder = ZoneFile('2', {100, 100}, {0, 1}, {{0, false}, {60, true}}, "");
  EXPECT_FALSE(ZoneTableOf(outOfOrder));
}

TEST(ZoneRules, SkippedAndDoubledTimes) {
  struct Case {
    const char* tz;
    int year, month, day, hour, minute;
    std::vector<int64_t> moments;
  };
  const Case cases[] = {
      {"Europe/Berlin", 2026, 2, 29, 2, 30, {}},
      {"Europe/Berlin", 2026, 9, 25, 2, 30, {1792891800, 1792888200}},  // standard time first
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2026, 9, 25, 2, 30, {1792891800, 1792888200}},
      {"Australia/Lord_Howe", 2026, 3, 5, 1, 45, {1775315700, 1775313900}},
      {"Australia/Lord_Howe", 2026, 9, 4, 2, 15, {}},
      {"Europe/Dublin", 2026, 9, 25, 1, 30, {1792888200, 1792891800}},  // winter is the flagged time
      // Standard time moved back an hour: 01:00 to 02:00 twice, neither flagged.
      {"Europe/Moscow", 2014, 9, 26, 1, 30, {1414272600, 1414276200}},
  };
#ifdef _WIN32
  // The zone names need the zone files, which the test run names by TZDIR.
  if (!std::getenv("TZDIR")) GTEST_SKIP() << "TZDIR is not set";
#endif
  for (const Case& c : cases) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    Zone zone = ZoneOfSetting(c.tz, ZoneDirectory());
    std::vector<int64_t> mine = MomentsShowing(local, OffsetsNear(zone, *LocalSecondsOf(local)),
                                               [&zone](int64_t t) { return ReadingAt(zone, t); });
    EXPECT_EQ(mine, c.moments) << c.tz << " " << Fields(local);
    InZone in(c.tz);
    EXPECT_EQ(TimesOfLocal(local), c.moments) << c.tz;
  }
}

// ---- Against glibc under the same TZ.

#ifndef _WIN32

std::tm Glibc(int64_t t) {
  std::tm broken{};
  time_t at = static_cast<time_t>(t);
  localtime_r(&at, &broken);
  return broken;
}

void ExpectSameReading(const Zone& zone, const std::string& tz, int64_t t) {
  ZoneReading reading = ReadingAt(zone, t);
  std::tm theirs = Glibc(t);
  ASSERT_EQ(Fields(LocalFieldsOf(t, reading)), Fields(theirs)) << tz << " @" << t;
  ASSERT_EQ(reading.offset, theirs.tm_gmtoff) << tz << " @" << t;
}

// Every change glibc shows between two moments, found by halving.
void FindChanges(int64_t from, int64_t to, std::vector<int64_t>& changes) {
  if (Glibc(from).tm_gmtoff == Glibc(to).tm_gmtoff && Glibc(from).tm_isdst == Glibc(to).tm_isdst) return;
  if (to - from == 1) {
    changes.push_back(to);
    return;
  }
  int64_t middle = from + (to - from) / 2;
  FindChanges(from, middle, changes);
  FindChanges(middle, to, changes);
}

// The local times mine finds are exactly those found from glibc's readings,
// each reads back to the fields, and mktime's answers (at most one per flag)
// are among them.
void ExpectSameMoments(const Zone& zone, const std::string& tz, const std::tm& local) {
  std::optional<int64_t> asUtc = LocalSecondsOf(local);
  ASSERT_TRUE(asUtc);
  std::vector<int64_t> mine =
      MomentsShowing(local, OffsetsNear(zone, *asUtc), [&zone](int64_t t) { return ReadingAt(zone, t); });
  for (int64_t t : mine)
    ASSERT_TRUE(SameLocalFields(Glibc(t), local)) << tz << " " << Fields(local) << " @" << t;
  ASSERT_EQ(mine, TimesOfLocal(local)) << tz << " " << Fields(local);
  for (int dst : {0, 1}) {
    std::tm asked = local;
    asked.tm_isdst = dst;
    time_t t = mktime(&asked);
    if (!SameLocalFields(Glibc(t), local) || (Glibc(t).tm_isdst > 0) != (dst == 1)) continue;
    ASSERT_NE(std::find(mine.begin(), mine.end(), t), mine.end()) << tz << " " << Fields(local) << " @" << t;
  }
}

const char* const kZones[] = {
    "CET-1CEST,M3.5.0,M10.5.0/3",
    "UTC0",
    "EST5EDT,M3.2.0,M11.1.0",
    "<+0530>-5:30",
    "XST-10XDT,J60/2,J300/3",            // Julian days, February 29 not counted
    "XST10XDT-11:30,59/2,299/3",         // days from 0, February 29 counted
    "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",  // changes at negative times
    "AEST-10AEDT,M10.1.0,M4.1.0/3",      // southern: daylight saving over New Year
    "IST-1GMT0,M10.5.0,M3.5.0/1",        // daylight saving in winter
    "EST5EDT,0/0,J365/25",               // daylight saving all year
    "<+13>-13",
    "XST-30:75:99",  // clamped to 24:59:59
    "CET-1X",        // a daylight name too short
    "CET-1CEST,J0",  // a bad rule
    "Foo",           // no offset: UTC
    "Europe/Berlin",
    ":Europe/Berlin",
    "Australia/Lord_Howe",  // half an hour of daylight saving
    "America/New_York",
    "Asia/Kolkata",  // no daylight saving
    "Europe/Dublin",
    "Africa/Casablanca",
    "Pacific/Apia",  // skipped a whole day
    "Europe/Moscow",
    "EST5EDT",
    "Nowhere/Atlantis",  // no such zone: UTC
};

TEST(ZoneRules, ReadingsAgreeWithGlibc) {
  const int64_t from = -2208988800, to = 4449513600;  // 1900 .. 2111
  for (const char* tz : kZones) {
    Zone zone = ZoneOfSetting(tz, ZoneDirectory());
    InZone in(tz);
    std::vector<int64_t> changes;
    int64_t previous = from;
    for (int64_t t = from; t < to; t += 7 * kDay + 3607) {
      ExpectSameReading(zone, tz, t);
      FindChanges(previous, t, changes);
      previous = t;
    }
    for (int64_t edge :
         {int64_t{-1}, int64_t{0}, int64_t{2147483647}, int64_t{2147483648}, int64_t{4102444800}})
      ExpectSameReading(zone, tz, edge);
    for (int64_t change : changes)
      for (int64_t t = change - 2; t <= change + 1; ++t) ExpectSameReading(zone, tz, t);
  }
}

// A text that names daylight saving time without its changes takes the US
// rules, as glibc does where no posixrules file is installed (with one,
// glibc moves that file's changes by a sum of offsets that lands them
// hours from the local times the text means; that is not copied).
TEST(ZoneRules, DaylightWithoutChangesAsGlibcWithoutPosixrules) {
  if (std::ifstream(testing::TempDir() + "posixrules"))
    GTEST_SKIP() << "a posixrules file in the scratch folder";
  std::string before = std::getenv("TZDIR") ? std::getenv("TZDIR") : "";
  setenv("TZDIR", testing::TempDir().c_str(), 1);
  for (const char* tz : {"CET-1CEST", "XST-10XDT-12", "AAA3BBB,"}) {
    Zone zone = ZoneOfSetting(tz, testing::TempDir());
    InZone in(tz);
    for (int64_t t = -2208988800; t < 4449513600; t += 5 * kDay + 3607) ExpectSameReading(zone, tz, t);
  }
  if (before.empty())
    unsetenv("TZDIR");
  else
    setenv("TZDIR", before.c_str(), 1);
}

TEST(ZoneRules, LocalTimesAgreeWithGlibc) {
  for (const char* tz : kZones) {
    Zone zone = ZoneOfSetting(tz, ZoneDirectory());
    InZone in(tz);
    std::vector<int64_t> changes;
    FindChanges(-315619200, 4133980800, changes);  // 1960 .. 2101
    for (int64_t change : changes) {
      // Local times from three hours before the change to three after, as
      // either side's offset shows them: the skipped and doubled ones too.
      ZoneReading sides[2] = {ReadingAt(zone, change - 1), ReadingAt(zone, change)};
      for (int64_t t = change - 3 * 3600; t <= change + 3 * 3600; t += 181)
        for (ZoneReading side : sides) ExpectSameMoments(zone, tz, LocalFieldsOf(t, side));
      for (int64_t t = change - 2; t <= change + 1; ++t)
        for (ZoneReading side : sides) ExpectSameMoments(zone, tz, LocalFieldsOf(t, side));
    }
    for (int64_t t = 0; t < 4102444800; t += 97 * kDay + 3599)
      ExpectSameMoments(zone, tz, LocalFieldsOf(t, ReadingAt(zone, t)));
  }
}

// A zone file glibc reads too: each table width, a table past 2038, a
// footer, and no footer.
TEST(ZoneFiles, ReadAsGlibcReadsThem) {
  const std::vector<Kind> kinds = {{7200, true}, {3600, false}, {-12600, false}};  // the first flagged
  struct File {
    const char* name;
    char version;
    std::vector<int64_t> at;
    std::vector<uint8_t> kind;
    std::string footer;
  };
  const File files[] = {
      {"merol-zone-v1", '\0', {-1000000000, 0, 1000000000, 2147483000}, {1, 0, 2, 1}, ""},
      {"merol-zone-v2", '2', {-3000000000, 0, 4000000000, 5000000000}, {1, 2, 1, 0}, "<-0330>3:30"},
      {"merol-zone-v3", '3', {0, 1000000000}, {1, 0}, "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"merol-zone-none", '2', {0, 1000000000}, {1, 0}, ""},
  };
  for (const File& f : files) {
    std::string path = Written(f.name, ZoneFile(f.version, f.at, f.kind, kinds, f.footer));
    Zone zone = ZoneOfSetting(path, "/nowhere");
    ASSERT_TRUE(zone.fromTable) << f.name;
    InZone in(path);
    for (int64_t t = -4000000000; t < 6000000000; t += 3 * kDay + 1237) ExpectSameReading(zone, f.name, t);
    for (int64_t change : f.at)
      for (int64_t t = change - 1; t <= change; ++t) ExpectSameReading(zone, f.name, t);
    std::remove(path.c_str());
  }
}

#endif

#ifdef _WIN32

SYSTEMTIME SystemTimeOf(int64_t t) {
  uint64_t ticks = static_cast<uint64_t>(t + 11644473600) * 10000000;  // 100 ns since 1601
  FILETIME file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME st{};
  FileTimeToSystemTime(&file, &st);
  return st;
}

// Without TZ the zone is Windows' own: each moment reads as Windows turns
// it by that year's rules, and its local time leads back to it.
TEST(WindowsZone, ReadingsAgreeWithWindows) {
  std::string before = std::getenv("TZ") ? std::getenv("TZ") : "";
  _putenv("TZ=");
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  ASSERT_NE(GetDynamicTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
  TIME_ZONE_INFORMATION year{};
  WORD yearRead = 0;
  for (int64_t t = 31536000; t < 4102444800; t += 3 * kDay + 1799) {
    SYSTEMTIME utc = SystemTimeOf(t), local{};
    if (utc.wYear != yearRead && !GetTimeZoneInformationForYear(utc.wYear, &zone, &year))
      year = *reinterpret_cast<TIME_ZONE_INFORMATION*>(&zone);
    yearRead = utc.wYear;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&year, &utc, &local));
    std::tm mine = LocalTime(t);
    ASSERT_EQ(mine.tm_year + 1900, local.wYear) << t;
    ASSERT_EQ(mine.tm_mon + 1, local.wMonth) << t;
    ASSERT_EQ(mine.tm_mday, local.wDay) << t;
    ASSERT_EQ(mine.tm_wday, local.wDayOfWeek) << t;
    ASSERT_EQ(mine.tm_hour * 3600 + mine.tm_min * 60 + mine.tm_sec,
              local.wHour * 3600 + local.wMinute * 60 + local.wSecond)
        << t;
    std::vector<int64_t> back = TimesOfLocal(mine);
    ASSERT_NE(std::find(back.begin(), back.end(), t), back.end()) << t;
  }
  _putenv(("TZ=" + before).c_str());
}

#endif

}  // namespace

}  // namespace platform
