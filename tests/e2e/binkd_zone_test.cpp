// Our zone against binkd's: where the log's time of change and its last
// line's prefix lie a whole number of quarter hours apart, that is the zone
// binkd wrote in, and a reading taken in another TZ is refused; where they
// do not, everything stays as it was. --links says the same under its
// table, and hints at our zone when the remotes agree whole hours off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

constexpr int64_t kClock = 1797996753;  // 2026-12-23 03:32:33 UTC
constexpr int64_t kAt = 1797995100;     // 2026-12-23 03:05:00 UTC: the session
constexpr int64_t kHour = 3600, kMinute = 60;

// Every line of a session at binkd's local `when`; the remote's TIME is
// the session's UTC moment and `ahead` seconds.
std::string Session(const std::string& when, const std::string& time, const std::string& address = "2:5020/2",
                    int pid = 100) {
  auto line = [&](const std::string& text) {
    return "- " + when + " [" + std::to_string(pid) + "] " + text + "\n";
  };
  return line("call to " + address + "@fidonet") + line("outgoing session with 127.0.0.1:24555") +
         line("TIME " + time) + line("VER binkd/1.1a-115/Linux binkp/1.1") +
         line("addr: " + address + "@fidonet") + line("pwd protected session (MD5)") +
         line("done (to " + address + "@fidonet, OK, S/R: 0/0 (0/0 bytes))");
}

// The remote 75 s ahead of the session at 2026-12-23 03:05:00 UTC.
const std::string kTime = "Wed, 23 Dec 2026 03:06:15 +0000";

std::function<void()> ModifiedAt(const std::string& name, int64_t seconds) {
  return [name, seconds] {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
  };
}

std::string Refusal(const std::string& binkd, const std::string& ours) {
  return "merol: no reading from 2:5020/2: binkd.log was written at " + binkd + ", TZ here gives " + ours +
         ": run merol with binkd's TZ\n";
}

template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

struct ZoneCase {
  const char* name;
  std::string tz;
  std::string log;
  int64_t modified;  // the log's time of change
  int status;
  std::string err;
  int64_t step = 75;  // the change a used reading makes
  std::vector<std::string> args = {"2:5020/2", "/b"};
  int64_t clock = kClock;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class BinkdZone : public testing::TestWithParam<ZoneCase> {};

TEST_P(BinkdZone, Run) {
  const ZoneCase& c = GetParam();
  Invocation run{c.args};
  run.tz = c.tz;
  run.clock = c.clock;
  run.files["binkd.log"] = c.log;
  run.prepare = ModifiedAt("binkd.log", c.modified);
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, c.status) << o.out;
  EXPECT_EQ(o.err, c.err);
  bool quiet = std::find(c.args.begin(), c.args.end(), "/q") != c.args.end();
  if (c.status == 3) {
    EXPECT_EQ(o.out,
              quiet ? "" : kBanner + "No Merol: <hextime> / <hextime> for 2:5020/2 in binkd.log (3)\n");
    EXPECT_EQ(o.clock, c.clock);
  } else {
    EXPECT_EQ(o.clock, c.clock + c.step + 1) << o.out;
  }
}

const std::string kUtcLog = Session("23 Dec 03:05:00", kTime);
const std::string kBerlinLog = Session("23 Dec 04:05:00", kTime);
const std::string kKolkataLog = Session("23 Dec 08:35:00", kTime);
const std::string kNewYorkLog = Session("22 Dec 22:05:00", kTime);
// Read in Europe/Berlin, a log written in UTC is an hour behind.
constexpr int64_t kHourWrong = 3600 + 75;

INSTANTIATE_TEST_SUITE_P(
    Told, BinkdZone,
    testing::Values(
        ZoneCase{"UtcLogUtc", "UTC0", kUtcLog, kAt + 1, 8, ""},
        ZoneCase{"UtcLogBerlin", "Europe/Berlin", kUtcLog, kAt, 3, Refusal("UTC+00:00", "UTC+01:00")},
        ZoneCase{"BerlinLogBerlin", "Europe/Berlin", kBerlinLog, kAt, 8, ""},
        ZoneCase{"BerlinLogUtc", "UTC", kBerlinLog, kAt, 3, Refusal("UTC+01:00", "UTC+00:00")},
        ZoneCase{"KolkataLogKolkata", "Asia/Kolkata", kKolkataLog, kAt, 8, ""},
        ZoneCase{"KolkataLogUtc", "UTC0", kKolkataLog, kAt, 3, Refusal("UTC+05:30", "UTC+00:00")},
        // A day earlier in binkd's zone.
        ZoneCase{"NewYorkLogNewYork", "America/New_York", kNewYorkLog, kAt, 8, ""},
        ZoneCase{"NewYorkLogKolkata", "Asia/Kolkata", kNewYorkLog, kAt, 3, Refusal("UTC-05:00", "UTC+05:30")},
        ZoneCase{"UtcLogEst5", "EST5", kUtcLog, kAt, 3, Refusal("UTC+00:00", "UTC-05:00")},
        // binkd's year ended, ours has begun: 2027-01-01 02:30 UTC.
        ZoneCase{"AcrossNewYear",
                 "UTC0",
                 Session("31 Dec 21:30:00", "Fri, 01 Jan 2027 02:31:15 +0000"),
                 1798770600,
                 3,
                 Refusal("UTC-05:00", "UTC+00:00"),
                 75,
                 {"2:5020/2", "/b"},
                 1798770600 + 600},
        // Summer time: TZ's offset at the moment, not its standard one. 2026-07-15 12:05 UTC.
        ZoneCase{"SummerBerlinLogBerlin",
                 "Europe/Berlin",
                 Session("15 Jul 14:05:00", "Wed, 15 Jul 2026 12:06:15 +0000"),
                 1784117100,
                 8,
                 "",
                 75,
                 {"2:5020/2", "/b"},
                 1784117100 + 600},
        ZoneCase{"SummerBerlinLogUtc",
                 "UTC0",
                 Session("15 Jul 14:05:00", "Wed, 15 Jul 2026 12:06:15 +0000"),
                 1784117100,
                 3,
                 Refusal("UTC+02:00", "UTC+00:00"),
                 75,
                 {"2:5020/2", "/b"},
                 1784117100 + 600},
        // The furthest zone from UTC.
        ZoneCase{"FourteenHoursEast", "UTC0", Session("23 Dec 17:05:00", kTime), kAt, 3,
                 Refusal("UTC+14:00", "UTC+00:00")},
        // Two seconds either way between binkd's clock read and its write.
        ZoneCase{"TwoSecondsLate", "Europe/Berlin", kUtcLog, kAt + 2, 3, Refusal("UTC+00:00", "UTC+01:00")},
        ZoneCase{"TwoSecondsEarly", "Europe/Berlin", kUtcLog, kAt - 2, 3, Refusal("UTC+00:00", "UTC+01:00")},
        ZoneCase{"Quiet", "Europe/Berlin", kUtcLog, kAt, 3, "", 0, {"2:5020/2", "/b", "/q"}},
        ZoneCase{"CopyProgram",
                 "Europe/Berlin",
                 kUtcLog,
                 kAt,
                 3,
                 Refusal("UTC+00:00", "UTC+01:00"),
                 0,
                 {"2:5020/2", "/b", "/d"}},
        // An earlier session gives the reading; the last line tells the zone.
        ZoneCase{"LastLineOfAnotherSession", "Europe/Berlin",
                 kUtcLog + "- 23 Dec 03:20:00 [200] call to 2:5020/7@fidonet\n", kAt + 15 * kMinute, 3,
                 Refusal("UTC+00:00", "UTC+01:00")}),
    CaseName<ZoneCase>);

// Where the time of change cannot tell, a reading in the wrong TZ is taken
// as before.
INSTANTIATE_TEST_SUITE_P(
    Untold, BinkdZone,
    testing::Values(
        ZoneCase{"ThreeSecondsLate", "Europe/Berlin", kUtcLog, kAt + 3, 8, "", kHourWrong},
        ZoneCase{"NotNearQuarterHour", "Europe/Berlin", kUtcLog, kAt + 7 * kMinute + 13, 8, "", kHourWrong},
        ZoneCase{"TouchedLater", "Europe/Berlin", kUtcLog, kAt + 5 * kHour + 12 * kMinute + 41, 8, "",
                 kHourWrong},
        // A whole number of quarter hours, but further than any zone.
        ZoneCase{"FourteenHoursAndAQuarter", "UTC0", Session("23 Dec 17:20:00", kTime), kAt, 8, "",
                 75 - 14 * kHour - 15 * kMinute},
        ZoneCase{"CopiedDaysLater", "Europe/Berlin", kUtcLog, kAt + 3 * 24 * kHour, 8, "", kHourWrong},
        // The log's last line is not binkd's, or not ended.
        ZoneCase{"LastLineNotBinkd", "Europe/Berlin", kUtcLog + "binkd restarted\n", kAt, 8, "", kHourWrong},
        ZoneCase{"LastLineWithoutNewline", "Europe/Berlin", kUtcLog + "- 23 Dec 03:05:00 [100] bye", kAt, 8,
                 "", kHourWrong},
        // Without /b there is no binkd prefix to read.
        ZoneCase{"DosLog",
                 "Europe/Berlin",
                 " 23 Dec 03:05:00 BINK Session with 2:5020/2\n 23 Dec 03:05:00 BINK  Merol: 6b2b3a5c / "
                 "6b2b3aa7\n",
                 kAt,
                 8,
                 "",
                 75,
                 {"2:5020/2", "binkd.log"}}),
    CaseName<ZoneCase>);

// binkd writes no year: the prefix takes the year of the log's time of change
// where its last line was written then, else of the run's clock, never the
// remote's. Each remote here is 75 s ahead.
INSTANTIATE_TEST_SUITE_P(Dated, BinkdZone,
                         testing::Values(
                             // Read a year after it was last written.
                             ZoneCase{"LogOfAYearAgo",
                                      "UTC0",
                                      kUtcLog,
                                      kAt + 1,
                                      8,
                                      "merol: the reading from 2:5020/2 is 365 d old\n",
                                      75,
                                      {"2:5020/2", "/b"},
                                      kClock + 365 * 86400},
                             // Touched ahead, read the day it was written.
                             ZoneCase{"TouchedIntoTheFuture", "UTC0", kUtcLog, kAt + 500 * 86400, 8, ""},
                             // Written last December, read in January: the time of change dates it.
                             ZoneCase{"DecemberReadInJanuary",
                                      "UTC0",
                                      Session("31 Dec 23:58:44", "Thu, 31 Dec 2026 23:59:59 +0000") +
                                          "- 01 Jan 00:00:10 [200] call to 2:5020/7@fidonet\n",
                                      1798761610,
                                      8,
                                      "",
                                      75,
                                      {"2:5020/2", "/b"},
                                      1798761610 + 600}),
                         CaseName<ZoneCase>);

// A refused reading leaves the records of any run without one.
TEST(BinkdZoneRecords, AsForNoReading) {
  auto runLogged = [](const std::string& log, const std::string& tz) {
    Invocation run{{"2:5020/2", "/b", "/L"}};
    run.tz = tz;
    run.files["binkd.log"] = log;
    run.prepare = ModifiedAt("binkd.log", kAt);
    return RunMerol(run);
  };
  Outcome refused = runLogged(kUtcLog, "Europe/Berlin");
  std::string noTime = kUtcLog;
  noTime.erase(noTime.find("- 23 Dec 03:05:00 [100] TIME"),
               noTime.find("- 23 Dec 03:05:00 [100] VER") - noTime.find("- 23 Dec 03:05:00 [100] TIME"));
  Outcome loglevelTwo = runLogged(noTime, "Europe/Berlin");
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(loglevelTwo.status, 3);
  EXPECT_EQ(refused.Log(), loglevelTwo.Log());
  EXPECT_NE(refused.Log().find("! No exchange line for 2:5020/2 (3)\n"), std::string::npos) << refused.Log();
}

// Under /d, a copy program that, like a mailer, appends to the log as it
// copies: the time of change then is not the copy's, and tells nothing.
TEST(BinkdZoneCopy, ALogWrittenWhileCopiedTellsNothing) {
  auto runCopying = [](const std::string& afterCopy) {
    Invocation run{{"2:5020/2", "/b", "/d"}};
    run.tz = "Europe/Berlin";
    run.files["binkd.log"] = kUtcLog;
    run.env = {{"PATH", "tools"}};
    run.mayChange = {"binkd.log"};
    std::function<void()> modified = ModifiedAt("binkd.log", kAt);
    run.prepare = [modified, afterCopy] {
      modified();
      mkdir("tools", 0755);
      std::FILE* file = std::fopen("tools/cp", "w");
      std::fputs(("#!/bin/sh\n/bin/cp \"$2\" \"$3\" || exit 1\n" + afterCopy).c_str(), file);
      std::fclose(file);
      chmod("tools/cp", 0755);
    };
    return RunMerol(run);
  };
  Outcome still = runCopying("");
  EXPECT_EQ(still.status, 3);
  EXPECT_EQ(still.err, Refusal("UTC+00:00", "UTC+01:00"));
  Outcome written = runCopying("printf -- '- 23 Dec 03:06:00 [300] started\\n' >>\"$2\"\n");
  EXPECT_EQ(written.status, 8) << written.out;
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(written.clock, kClock + kHourWrong + 1);
  EXPECT_NE(written.File("binkd.log").find("[300] started\n"), std::string::npos);
}

// --links: three remotes (and a fourth, 2:5020/9, only where asked), each
// `offset` seconds from our clock as TZ reads binkd's prefix.
struct LinksZoneCase {
  const char* name;
  std::string tz;
  std::vector<int64_t> offsets;  // of 2:5020/1, /2, /3... against the prefix read as UTC
  int64_t modified;
  std::string under;  // what follows the report's other lines
};

void PrintTo(const LinksZoneCase& c, std::ostream* os) { *os << c.name; }

std::string RemoteTime(int64_t seconds) {
  std::time_t at = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&at, &utc);
  char text[48];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

// Sessions a minute apart from 03:05:00, binkd writing in UTC.
std::string LinksLog(const std::vector<int64_t>& offsets) {
  std::string log;
  for (size_t k = 0; k < offsets.size(); ++k) {
    int64_t at = kAt + static_cast<int64_t>(k) * kMinute;
    std::string when = "23 Dec 03:0" + std::to_string(5 + k) + ":00";
    log += Session(when, RemoteTime(at + offsets[k]), "2:5020/" + std::to_string(k + 1),
                   100 + static_cast<int>(k));
  }
  return log;
}

class LinksZone : public testing::TestWithParam<LinksZoneCase> {};

TEST_P(LinksZone, Report) {
  const LinksZoneCase& c = GetParam();
  Invocation run{{"--links", "/b"}};
  run.tz = c.tz;
  run.files["binkd.log"] = LinksLog(c.offsets);
  run.prepare = ModifiedAt("binkd.log", c.modified);
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  std::string last = "best to name: ";
  size_t at = o.out.find(last);
  if (at == std::string::npos) at = o.out.find("consensus: ");
  ASSERT_NE(at, std::string::npos) << o.out;
  size_t under = o.out.find('\n', at) + 1, selection = o.out.find("\n--consensus: ");
  ASSERT_NE(selection, std::string::npos) << o.out;
  EXPECT_EQ(o.out.substr(under, selection - under), c.under) << o.out;
  // --consensus would take no reading where the zones differ.
  bool differ = c.under.find(" was written at ") != std::string::npos;
  EXPECT_EQ(
      o.out.find("\nno consensus: no reading from any link: binkd.log was written at ") != std::string::npos,
      differ)
      << o.out;
}

constexpr int64_t kLastLine = kAt + 2 * kMinute;  // of three remotes

// --consensus takes no reading of a log binkd wrote in another zone than
// TZ gives, as a run naming one remote takes none; in binkd's zone the
// three agree.
TEST(ConsensusZone, NoReadingWhereTheZonesDiffer) {
  for (const char* tz : {"Europe/Berlin", "UTC0"}) {
    SCOPED_TRACE(tz);
    Invocation run{{"--consensus", "/b", "/q"}};
    run.tz = tz;
    run.files["binkd.log"] = LinksLog({10, 11, 9});
    run.prepare = ModifiedAt("binkd.log", kLastLine);
    Outcome o = RunMerol(run);
    bool differ = std::string(tz) != "UTC0";
    EXPECT_EQ(o.status, differ ? 3 : 8);
    EXPECT_EQ(o.err, differ ? "merol: no reading from any link: binkd.log was written at UTC+00:00, TZ here "
                              "gives UTC+01:00: run merol with binkd's TZ\n"
                            : "");
  }
}
const std::string kZoneLine =
    "binkd.log was written at UTC+00:00, TZ here gives UTC+01:00: run merol with binkd's TZ\n";
const std::string kHourHint =
    "hint: 3 remotes agree with each other, 1 h ahead of our clock: our zone, not theirs, is likely wrong; "
    "run "
    "merol with binkd's TZ\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, LinksZone,
    testing::Values(
        // The zone line in place of the hint the remotes would give.
        LinksZoneCase{"ZonesDiffer", "Europe/Berlin", {10, 11, 9}, kLastLine, kZoneLine},
        LinksZoneCase{"ZonesAgree", "UTC0", {10, 11, 9}, kLastLine, ""},
        // The time of change cannot tell: the remotes' hour is the hint.
        LinksZoneCase{"HourHint", "Europe/Berlin", {10, 11, 9}, kLastLine + 100, kHourHint},
        LinksZoneCase{"HoursBehindHint",
                      "UTC0",
                      {-7200 + 30, -7200 + 31, -7200 + 29},
                      kLastLine + 100,
                      "hint: 3 remotes agree with each other, 2 h behind our clock: our zone, not theirs, is "
                      "likely wrong; run merol with binkd's TZ\n"},
        LinksZoneCase{"SixtySecondsFromTheHour", "UTC0", {3660, 3660, 3660}, kLastLine + 100, kHourHint},
        LinksZoneCase{"SixtyOneSecondsFromTheHour", "UTC0", {3661, 3661, 3661}, kLastLine + 100, ""},
        LinksZoneCase{"ZeroHours", "UTC0", {30, 31, 29}, kLastLine + 100, ""},
        // Two agree at an hour, the third does not.
        LinksZoneCase{"TwoAgree", "UTC0", {3600, 3605, 3900}, kLastLine + 100, ""},
        // The time of change shows binkd's zone is ours: the hour is the clocks'.
        LinksZoneCase{"ZonesAgreeHourOff", "UTC0", {3610, 3611, 3609}, kLastLine, ""}),
    CaseName<LinksZoneCase>);

}  // namespace
