// The hardware clock: written with the same second after every successful
// set of the system clock, in UTC or, when the adjtime file says LOCAL, in
// local time; left alone whenever the system clock is not set; a device that
// refuses is reported but changes nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/clock_fixture.h"
#include "support/harness.h"

namespace {

// hwclock's file: drift, last adjustment, last calibration, then the zone.
const std::string kAdjtimeLocal = "0.000000 1797000000 0.000000\n1797000000\nLOCAL\n";
const std::string kAdjtimeUtc = "0.000000 1797000000 0.000000\n1797000000\nUTC\n";

const std::string kBusy = "Device or resource busy";

// The console after the reading, for a run that set the clock to newTime;
// `hardware` is what stands between the Newtime and Verifying lines.
std::string SetConsole(const std::string& difference, int64_t newTime, const std::string& stamp,
                       const std::string& hardware = "") {
  return "\nDifference from remote's clock = " + difference + "\n" + "\nSetting clock .. " +
         "\nNewtime = " + Decimal(newTime - 1) + "\n" + hardware + "Verifying " + Decimal(newTime) + "\n" +
         stamp;
}

std::string SetLog(const std::string& adjustment, const std::string& check, const std::string& stamp,
                   const std::string& failures = "") {
  return adjustment + failures + check + "# ElvlXit status (8)\n^ End Merol " + stamp;
}

struct SetCase {
  const char* name;
  int64_t clock;
  std::string tz;
  int32_t ours, them;
  std::map<std::string, std::string> env;  // "@rtc" names the simulated device
  std::string adjtime;                     // the adjtime file; none when empty
  std::string startStamp;
  std::string consoleTail;  // after the reading
  std::string logTail;      // after the exchange record
  int64_t clockAfter;
  std::string hardwareClock;  // what the device received
  std::string err;            // standard error
};

void CheckSet(const SetCase& c) {
  SCOPED_TRACE(c.name);
  Invocation invocation;
  invocation.args = {"1:2/3", "/L"};
  invocation.clock = c.clock;
  invocation.tz = c.tz;
  invocation.env = c.env;
  invocation.files["binkley.log"] = MailerLog(c.ours, c.them);
  std::vector<std::string> entries = {"MEROL.LOG", "binkley.log", "lastclok.fil"};
  if (!c.adjtime.empty()) {
    invocation.files["adjtime"] = c.adjtime;
    invocation.env["MEROL_SIM_ADJTIME"] = "adjtime";
    entries.insert(entries.begin() + 1, "adjtime");
  }
  Outcome out = RunMerol(invocation);
  std::string text = ExchangeText(c.ours, c.them);
  EXPECT_EQ(out.out,
            ConsoleHead(c.startStamp, static_cast<int32_t>(c.clock), c.ours, c.them, text) + c.consoleTail);
  EXPECT_EQ(out.err, c.err);
  EXPECT_EQ(out.Log(), LogHead(c.startStamp, text) + c.logTail);
  EXPECT_EQ(out.status, 8);
  EXPECT_EQ(out.clock, c.clockAfter);
  EXPECT_EQ(out.hardwareClock, c.hardwareClock);
  EXPECT_EQ(out.File("lastclok.fil"), Decimal(c.them));
  EXPECT_EQ(out.entries, entries);
}

const std::map<std::string, std::string> kDevice = {{"MEROL_SIM_RTC", "@rtc"}};

// Ten hours west, so UTC and local time differ in the hour and the day.
const std::string kWest = "XST10";
const std::string kEast = "XST-10";

TEST(HardwareClock, WrittenWithTheSecondTheSystemClockWasSetTo) {
  const int32_t a = 1797996700;       // ours
  const int64_t summer = 1782907200;  // Jul 01 12:00:00 2026 UTC, 08:00:00 EDT
  const int64_t wrap = 2147483580;    // Jan 19 03:13:00 2038 UTC
  const SetCase cases[] = {
      {"forward, UTC without an adjtime file", kNow, "UTC0", a, a + 75, kDevice, "", kNowStamp,
       SetConsole("75 seconds (more)", kNow + 76, "Dec 23 03:33:49 2026\n"),
       SetLog("+ Add 75 seconds to 1797996753\n", "# Checking Clock -  1797996829\n",
              "Dec 23 03:33:49 2026\n"),
       kNow + 76, "2026-12-23 03:33:49 UTC\n"},
      {"back, UTC by the adjtime file, in a zone west", kNow, kWest, a + 75, a, kDevice, kAdjtimeUtc,
       "Dec 22 17:32:33 2026\n", SetConsole("75 seconds (less)", kNow - 74, "Dec 22 17:31:19 2026\n"),
       SetLog("- Sub 75 seconds from 1797996753\n", "~ Checking Clock -    1797996679\n",
              "Dec 22 17:31:19 2026\n"),
       kNow - 74, "2026-12-23 03:31:19 UTC\n"},
      {"forward, LOCAL, in a zone west", kNow, kWest, a, a + 75, kDevice, kAdjtimeLocal,
       "Dec 22 17:32:33 2026\n", SetConsole("75 seconds (more)", kNow + 76, "Dec 22 17:33:49 2026\n"),
       SetLog("+ Add 75 seconds to 1797996753\n", "# Checking Clock -  1797996829\n",
              "Dec 22 17:33:49 2026\n"),
       kNow + 76, "2026-12-22 17:33:49 LOCAL\n"},
      {"back, LOCAL, in a zone east", kNow, kEast, a + 75, a, kDevice, kAdjtimeLocal,
       "Dec 23 13:32:33 2026\n", SetConsole("75 seconds (less)", kNow - 74, "Dec 23 13:31:19 2026\n"),
       SetLog("- Sub 75 seconds from 1797996753\n", "~ Checking Clock -    1797996679\n",
              "Dec 23 13:31:19 2026\n"),
       kNow - 74, "2026-12-23 13:31:19 LOCAL\n"},
      {"LOCAL in daylight saving time", summer, "EST5EDT,M3.2.0,M11.1.0", 1782907100, 1782907175, kDevice,
       kAdjtimeLocal, "Jul 01 08:00:00 2026\n",
       SetConsole("75 seconds (more)", summer + 76, "Jul 01 08:01:16 2026\n"),
       SetLog("+ Add 75 seconds to 1782907200\n", "# Checking Clock -  1782907276\n",
              "Jul 01 08:01:16 2026\n"),
       summer + 76, "2026-07-01 08:01:16 LOCAL\n"},
      // Only the third line tells the zone.
      {"LOCAL on the first line only", kNow, kWest, a, a + 75, kDevice, "LOCAL\n", "Dec 22 17:32:33 2026\n",
       SetConsole("75 seconds (more)", kNow + 76, "Dec 22 17:33:49 2026\n"),
       SetLog("+ Add 75 seconds to 1797996753\n", "# Checking Clock -  1797996829\n",
              "Dec 22 17:33:49 2026\n"),
       kNow + 76, "2026-12-23 03:33:49 UTC\n"},
      // The device gets 2038, not the 1901 that the wrapped count would say.
      {"across the 2038 wrap", wrap, "UTC0", 0x7fffffd0, static_cast<int32_t>(0x8000001bu), kDevice, "",
       "Jan 19 03:13:00 2038\n", SetConsole("75 seconds (more)", -2147483640, "Jan 19 03:14:16 2038\n"),
       SetLog("+ Add 75 seconds to 2147483580\n", "# Checking Clock -  -2147483640\n",
              "Jan 19 03:14:16 2038\n"),
       wrap + 76, "2038-01-19 03:14:16 UTC\n"},
  };
  for (const SetCase& c : cases) CheckSet(c);
}

// Without a device nothing is written or said, whatever else is set.
TEST(HardwareClock, NoDeviceRunsAsBefore) {
  const int32_t a = 1797996700;
  const std::map<std::string, std::string> settings[] = {
      {},
      {{"MEROL_SIM_RTC_REFUSE", "1"}},
  };
  for (const auto& env : settings) {
    for (const std::string& adjtime : {std::string(), kAdjtimeLocal}) {
      CheckSet({"no device", kNow, kWest, a, a + 75, env, adjtime, "Dec 22 17:32:33 2026\n",
                SetConsole("75 seconds (more)", kNow + 76, "Dec 22 17:33:49 2026\n"),
                SetLog("+ Add 75 seconds to 1797996753\n", "# Checking Clock -  1797996829\n",
                       "Dec 22 17:33:49 2026\n"),
                kNow + 76, ""});
    }
  }
}

// A device that refuses: the system clock stays set, the status stays 8 and
// lastclok.fil is written; the reason comes after the Newtime line and
// before the clock-check record.
TEST(HardwareClock, RefusedWriteIsReportedAndTheRunGoesOn) {
  const int32_t a = 1797996700;
  const std::map<std::string, std::string> refusing = {{"MEROL_SIM_RTC", "@rtc"},
                                                       {"MEROL_SIM_RTC_REFUSE", "1"}};
  const SetCase cases[] = {
      {"forward", kNow, "UTC0", a, a + 75, refusing, "", kNowStamp,
       SetConsole("75 seconds (more)", kNow + 76, "Dec 23 03:33:49 2026\n",
                  "Can't set the hardware clock: " + kBusy + "\n"),
       SetLog("+ Add 75 seconds to 1797996753\n", "# Checking Clock -  1797996829\n",
              "Dec 23 03:33:49 2026\n", "! Hardware clock set failed - " + kBusy + "\n"),
       kNow + 76, "", "merol: can't set the hardware clock: " + kBusy + "\n"},
      {"back, LOCAL", kNow, kWest, a + 75, a, refusing, kAdjtimeLocal, "Dec 22 17:32:33 2026\n",
       SetConsole("75 seconds (less)", kNow - 74, "Dec 22 17:31:19 2026\n",
                  "Can't set the hardware clock: " + kBusy + "\n"),
       SetLog("- Sub 75 seconds from 1797996753\n", "~ Checking Clock -    1797996679\n",
              "Dec 22 17:31:19 2026\n", "! Hardware clock set failed - " + kBusy + "\n"),
       kNow - 74, "", "merol: can't set the hardware clock: " + kBusy + "\n"},
  };
  for (const SetCase& c : cases) CheckSet(c);
}

// The system's own reason is passed on: a device that is a directory.
TEST(HardwareClock, RefusalCarriesTheSystemsReason) {
  Invocation invocation;
  invocation.args = {"1:2/3", "/L"};
  invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
  invocation.env["MEROL_SIM_RTC"] = "rtc";
  invocation.prepare = [] { mkdir("rtc", 0755); };
  Outcome out = RunMerol(invocation);
  std::string text = "6b2b409c/6b2b40e7";
  EXPECT_EQ(out.status, 8);
  EXPECT_EQ(out.out, ConsoleHead(kNowStamp, kNow, 1797996700, 1797996775, text) +
                         SetConsole("75 seconds (more)", kNow + 76, "Dec 23 03:33:49 2026\n",
                                    "Can't set the hardware clock: Is a directory\n"));
  EXPECT_EQ(out.err, "merol: can't set the hardware clock: Is a directory\n");
  EXPECT_EQ(out.Log(),
            LogHead(kNowStamp, text) + SetLog("+ Add 75 seconds to 1797996753\n",
                                              "# Checking Clock -  1797996829\n", "Dec 23 03:33:49 2026\n",
                                              "! Hardware clock set failed - Is a directory\n"));
  EXPECT_EQ(out.clock, kNow + 76);
  EXPECT_EQ(out.File("lastclok.fil"), "1797996775");
}

// Under /q the console is silent, but stderr still tells cron mail and the
// journal.
TEST(HardwareClock, RefusalUnderQuietInTheLogAndOnStderr) {
  Invocation invocation;
  invocation.args = {"1:2/3", "/q", "/L"};
  invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
  invocation.env = {{"MEROL_SIM_RTC", "@rtc"}, {"MEROL_SIM_RTC_REFUSE", "1"}};
  Outcome out = RunMerol(invocation);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err, "merol: can't set the hardware clock: Device or resource busy\n");
  EXPECT_EQ(out.status, 8);
  EXPECT_EQ(out.Log(),
            "\nMerol 0.C - Dec 23 03:32:33 2026\n"
            "* Quiet\n"
            "# Look in  - binkley.log\n"
            "# Look for - 1:2/3\n"
            "+ Search object found 1 time\n"
            "# Merol: (6b2b409c/6b2b40e7)\n"
            "+ Add 75 seconds to 1797996753\n"
            "! Hardware clock set failed - Device or resource busy\n"
            "# Checking Clock -  1797996829\n"
            "# ElvlXit status (8)\n"
            "^ End Merol Dec 23 03:33:49 2026\n");
  EXPECT_EQ(out.clock, kNow + 76);
  EXPECT_EQ(out.File("lastclok.fil"), "1797996775");

  invocation.args = {"1:2/3", "/q"};
  Outcome silent = RunMerol(invocation);
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "merol: can't set the hardware clock: Device or resource busy\n");
  EXPECT_EQ(silent.status, 8);
  EXPECT_EQ(silent.File("lastclok.fil"), "1797996775");

  invocation.env.erase("MEROL_SIM_RTC_REFUSE");
  Outcome written = RunMerol(invocation);
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(written.status, 8);
  EXPECT_EQ(written.hardwareClock, "2026-12-23 03:33:49 UTC\n");
}

// A record that cannot be written stops the set, and with it the hardware
// clock's: neither clock moves.
TEST(HardwareClock, UntouchedWhenTheRecordFails) {
  Invocation invocation;
  invocation.args = {"1:2/3", "/L"};
  invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
  invocation.env = {{"MEROL_SIM_RTC", "@rtc"}, {"MEROL_SIM_FSYNC_ERRNO", "28"}};
  Outcome out = RunMerol(invocation);
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.hardwareClock, "");
  EXPECT_EQ(out.clock, kNow);
  EXPECT_EQ(out.Log().find("Hardware"), std::string::npos);
}

// Whenever the system clock is not set, the hardware clock is not touched:
// a present device, or one that would refuse, changes nothing in the run.
TEST(HardwareClock, LeftAloneWhenTheSystemClockIsNotSet) {
  struct Alone {
    const char* name;
    std::vector<std::string> args;
    int32_t ours, them;
    std::map<std::string, std::string> env;
    int status;
  };
  const int32_t a = 1797996700;
  const Alone cases[] = {
      {"/n", {"1:2/3", "/L", "/n"}, a, a + 75, {}, 0},
      {"limit", {"1:2/3", "/L", "/m10"}, a + 75, a, {}, 0},
      {"limit under /q", {"1:2/3", "/q", "/L", "/]10"}, a, a + 75, {}, 0},
      {"day switch", {"1:2/3", "/L", "/t"}, a, a + 75000, {}, 0},
      {"refused set", {"1:2/3", "/L"}, a, a + 75, {{"MEROL_SIM_REFUSE_SET", "1"}}, 9},
      {"synchronized", {"1:2/3", "/L"}, a, a, {}, 0},
  };
  const std::map<std::string, std::string> devices[] = {
      {{"MEROL_SIM_RTC", "@rtc"}},
      {{"MEROL_SIM_RTC", "@rtc"}, {"MEROL_SIM_RTC_REFUSE", "1"}},
      {{"MEROL_SIM_RTC", "@rtc"}, {"MEROL_SIM_ADJTIME", "adjtime"}},
  };
  for (const Alone& c : cases) {
    SCOPED_TRACE(c.name);
    Invocation invocation;
    invocation.args = c.args;
    invocation.env = c.env;
    invocation.files["binkley.log"] = MailerLog(c.ours, c.them);
    invocation.files["adjtime"] = kAdjtimeLocal;
    invocation.files["lastclok.fil"] = "1797990000";
    Outcome plain = RunMerol(invocation);
    EXPECT_EQ(plain.status, c.status);
    EXPECT_EQ(plain.clock, kNow);
    for (const auto& device : devices) {
      Invocation with = invocation;
      with.env.insert(device.begin(), device.end());
      Outcome out = RunMerol(with);
      EXPECT_EQ(out.hardwareClock, "");
      EXPECT_EQ(out.out, plain.out);
      EXPECT_EQ(out.err, plain.err);
      EXPECT_EQ(out.Log(), plain.Log());
      EXPECT_EQ(out.status, plain.status);
      EXPECT_EQ(out.clock, kNow);
      EXPECT_EQ(out.File("lastclok.fil"), "1797990000");
      EXPECT_EQ(out.entries, plain.entries);
    }
  }
}

}  // namespace
