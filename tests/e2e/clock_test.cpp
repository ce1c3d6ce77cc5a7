// The adjustment decision and the clock update: the reports, the
// day safety switches, the limits, the set, the read-back, lastclok.fil and
// the exit status, on a mailer log with one session with 1:2/3.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/clock_fixture.h"
#include "support/harness.h"

namespace {

// The records between the log's head and its exchange record when the object is found once and
// neither /a nor /s is given. It is the default of Case::found, so a case that also sets err has
// to name it again: the initializers go by position, and err comes after found.
const std::string kOneFound = "+ Search object found 1 time\n";

// The line that tells of a change held back.
std::string HeldBack(const std::string& change, const std::string& by) {
  // The change keeps its sign, "-76" or "+76", though the console and the log give the size alone
  // and tell the direction in words. Where two limits hold a change back there is still one line,
  // with both reasons joined in `by`: "exceeds /[50 and exceeds /m60".
  return "merol: clock not stepped by " + change + " s from 1:2/3: " + by + "\n";
}

// One run and all that is expected of it. The tables fill it by position, so a new field belongs
// at the end and with a default, or every table below shifts. The change under test is shownThem
// minus ours: it is taken from the exchange line, and the clock only receives it.
struct Case {
  const char* name;
  std::vector<std::string> args;
  int64_t clock;
  std::string tz;
  int32_t ours, them;       // the hextimes on the exchange line
  // The mailer log gets `them`, while the console and lastclok.fil show this one. With /a3600 a
  // `them` of 1797993175 becomes 1797996775 here, 75 s ahead of an `ours` of 1797996700. Without
  // offsets the two are equal.
  int32_t shownThem;        // them after /a and /s
  std::string consoleTail;  // after the reading; whole console unless /q
  std::string logTail;      // after the exchange record
  int status;
  // After a set this is clock plus change plus 1, as the read-back comes one second past the time
  // that was set: 1797996753 and 75 give 1797996829. Where nothing is set it equals `clock`.
  int64_t clockAfter;
  // Differs from the default where /a or /s add their CmdLine records, which the log holds between
  // the search result and the exchange record.
  std::string found = kOneFound;
  std::string err = "";  // a change held back is told there
};

// There is no lastclok.fil among the files, so each run starts without a record of an earlier
// update, and a record found afterwards is the run's own.
Invocation InvocationOf(const Case& c) {
  Invocation invocation;
  invocation.args = c.args;
  invocation.clock = c.clock;
  invocation.tz = c.tz;
  // The raw `them`, before the offsets: applying /a and /s is the program's work, and shownThem
  // says what should come of it.
  invocation.files["binkley.log"] = MailerLog(c.ours, c.them);
  return invocation;
}

// The column where the time begins in the record that starts so: after its
// last blank.
size_t TimeColumn(const std::string& log, const std::string& start) {
  // The column counts from the start of the record, not of the log, so records on different lines
  // can be compared. In "+ Add 75 seconds to 1797996753" the last blank is at 19 and the time
  // begins at 20; "# Checking Clock -  1797996829" has two blanks after its dash to reach 20 as
  // well. A record that is not there gives npos.
  size_t at = log.find(start);
  if (at == std::string::npos) return std::string::npos;
  size_t end = log.find('\n', at);
  return log.rfind(' ', end) + 1 - at;
}

// The program prints its times as signed 32-bit numbers, so the expected text has to wrap as they
// do: 2147483700 becomes -2147483596. Going through uint32_t keeps the low 32 bits.
int32_t Count(int64_t time) { return static_cast<int32_t>(static_cast<uint32_t>(time)); }

// Runs one case and compares both output streams, the log, the exit status, the clock and the
// files left behind. The case needs /L, since MEROL.LOG is expected in either branch at the end.
// startStamp is the local time of c.clock in c.tz with its newline; the caller works it out, as it
// is not derived here.
void Check(const Case& c, const std::string& startStamp) {
  SCOPED_TRACE(c.name);
  Outcome out = RunMerol(InvocationOf(c));
  // Made from the raw `them`: the exchange record repeats the hextimes as the mailer logged them,
  // also where offsets move the time that is shown and used.
  std::string text = ExchangeText(c.ours, c.them);
  bool quiet = false;
  for (const std::string& arg : c.args) quiet = quiet || arg == "/q";
  // With /q the case's consoleTail stands for the whole console; otherwise it follows the head
  // that every talking run prints, up to the reading.
  EXPECT_EQ(out.out,
            quiet ? c.consoleTail
                  : ConsoleHead(startStamp, Count(c.clock), c.ours, c.shownThem, text) + c.consoleTail);
  EXPECT_EQ(out.err, c.err);
  EXPECT_EQ(out.Log(), LogHead(startStamp, text, c.found) + c.logTail);
  EXPECT_EQ(out.status, c.status);
  EXPECT_EQ(out.clock, c.clockAfter);
  // Status 8 is the one outcome where the clock was set. Only then is there a Checking record to
  // align, and only then may lastclok.fil exist.
  if (c.status == 8) {
    // The direction picks the pair of records to compare: a forward change logs "+ Add" and "#
    // Checking", a change back "- Sub" and "~ Checking".
    bool more = c.logTail.find("+ Add") != std::string::npos;
    // The old time and the new one have to stand in the same column of their records, whatever the
    // number of digits in the change and whether it says "second" or "seconds". The tables spell
    // out the blanks too; this check tells at once when a table itself is out of line.
    EXPECT_EQ(TimeColumn(c.logTail, more ? "+ Add" : "- Sub"),
              TimeColumn(c.logTail, more ? "# Checking" : "~ Checking"));
    // The record is the remote's time after the offsets, in decimal, and not the time the clock
    // was set to: 1797996775 where the clock went to 1797996828. A later run holds the sessions in
    // the mailer log against it.
    EXPECT_EQ(out.File("lastclok.fil"), Decimal(c.shownThem));
    EXPECT_EQ(out.entries, (std::vector<std::string>{"MEROL.LOG", "binkley.log", "lastclok.fil"}));
  } else {
    // A run that sets nothing must leave no record, or the session would count as applied and a
    // later run would pass it over.
    EXPECT_EQ(out.entries, (std::vector<std::string>{"MEROL.LOG", "binkley.log"}));
  }
}

// The sizes are chosen for the wording and the columns. A change of 1 takes the singular, and 1,
// 2, 75, 12345 and 54321 move the column of the time. At one second forward the time begins in
// column 18, too near for the dash, so that record reads "Checking Clock  1797996755" without one.
TEST(ClockUpdate, SetsForwardAndBackAndAlignsTheTimes) {
  // The change is them minus ours, added to the clock as it stands at the run, not the remote's
  // time copied over. In "forward 12345" `ours` is 100 s behind the clock: 1798008998 - 1797996653
  // = 12345, and 1797996753 + 12345 = 1798009098 is the Newtime, 100 s past the remote's time on
  // the line.
  const Case cases[] = {
      {"forward 1",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996700,
       1797996701,
       1797996701,
       "\nDifference from remote's clock = 1 second (more)\n"
       "\nSetting clock .. "
       "\nNewtime = 1797996754\n"
       "Verifying 1797996755\n"
       "Dec 23 03:32:35 2026\n",
       "+ Add 1 second to 1797996753\n"
       "# Checking Clock  1797996755\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 03:32:35 2026\n",
       8,
       kNow + 2},
      {"forward 2",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996700,
       1797996702,
       1797996702,
       "\nDifference from remote's clock = 2 seconds (more)\n"
       "\nSetting clock .. "
       "\nNewtime = 1797996755\n"
       "Verifying 1797996756\n"
       "Dec 23 03:32:36 2026\n",
       "+ Add 2 seconds to 1797996753\n"
       "# Checking Clock - 1797996756\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 03:32:36 2026\n",
       8,
       kNow + 3},
      {"forward 75",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996700,
       1797996775,
       1797996775,
       "\nDifference from remote's clock = 75 seconds (more)\n"
       "\nSetting clock .. "
       "\nNewtime = 1797996828\n"
       "Verifying 1797996829\n"
       "Dec 23 03:33:49 2026\n",
       "+ Add 75 seconds to 1797996753\n"
       "# Checking Clock -  1797996829\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 03:33:49 2026\n",
       8,
       kNow + 76},
      {"forward 12345",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996653,
       1798008998,
       1798008998,
       "\nDifference from remote's clock = 12345 seconds (more)\n"
       "\nSetting clock .. "
       "\nNewtime = 1798009098\n"
       "Verifying 1798009099\n"
       "Dec 23 06:58:19 2026\n",
       "+ Add 12345 seconds to 1797996753\n"
       "# Checking Clock -     1798009099\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 06:58:19 2026\n",
       8,
       kNow + 12346},
      {"back 1",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996701,
       1797996700,
       1797996700,
       "\nDifference from remote's clock = 1 second (less)\n"
       "\nSetting clock .. "
       "\nNewtime = 1797996752\n"
       "Verifying 1797996753\n"
       "Dec 23 03:32:33 2026\n",
       "- Sub 1 second from 1797996753\n"
       "~ Checking Clock -  1797996753\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 03:32:33 2026\n",
       8,
       kNow},
      {"back 2",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996702,
       1797996700,
       1797996700,
       "\nDifference from remote's clock = 2 seconds (less)\n"
       "\nSetting clock .. "
       "\nNewtime = 1797996751\n"
       "Verifying 1797996752\n"
       "Dec 23 03:32:32 2026\n",
       "- Sub 2 seconds from 1797996753\n"
       "~ Checking Clock -   1797996752\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 03:32:32 2026\n",
       8,
       kNow - 1},
      {"back 75",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996775,
       1797996700,
       1797996700,
       "\nDifference from remote's clock = 75 seconds (less)\n"
       "\nSetting clock .. "
       "\nNewtime = 1797996678\n"
       "Verifying 1797996679\n"
       "Dec 23 03:31:19 2026\n",
       "- Sub 75 seconds from 1797996753\n"
       "~ Checking Clock -    1797996679\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 03:31:19 2026\n",
       8,
       kNow - 74},
      {"back 54321",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996753,
       1797942432,
       1797942432,
       "\nDifference from remote's clock = 54321 seconds (less)\n"
       "\nSetting clock .. "
       "\nNewtime = 1797942432\n"
       "Verifying 1797942433\n"
       "Dec 22 12:27:13 2026\n",
       "- Sub 54321 seconds from 1797996753\n"
       "~ Checking Clock -       1797942433\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 22 12:27:13 2026\n",
       8,
       kNow - 54320},
  };
  for (const Case& c : cases) Check(c, kNowStamp);
}

// With /q both streams stay empty on success, yet the clock and lastclok.fil change as in a
// talking run. The log is written out in full because it has a "* Quiet" record after its header.
TEST(ClockUpdate, QuietWithLogWritesOnlyTheLog) {
  Invocation invocation;
  invocation.args = {"1:2/3", "/q", "/L"};
  invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
  Outcome out = RunMerol(invocation);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(out.status, 8);
  // The end stamp is that of the clock after the set, 03:33:49, while the header has 03:32:33;
  // both come from the clock the run itself moves.
  EXPECT_EQ(out.Log(),
            "\nMerol 0.C - Dec 23 03:32:33 2026\n"
            "* Quiet\n"
            "# Look in  - binkley.log\n"
            "# Look for - 1:2/3\n"
            "+ Search object found 1 time\n"
            "# Merol: (6b2b409c/6b2b40e7)\n"
            "+ Add 75 seconds to 1797996753\n"
            "# Checking Clock -  1797996829\n"
            "# ElvlXit status (8)\n"
            "^ End Merol Dec 23 03:33:49 2026\n");
  EXPECT_EQ(out.clock, kNow + 76);
  EXPECT_EQ(out.File("lastclok.fil"), "1797996775");
}

// With no difference the run ends with 0 and without Newtime and Verifying lines. It leaves no
// lastclok.fil either, which Check proves by its list of entries.
TEST(ClockUpdate, SynchronizedClocksEndWithZero) {
  // In "with offsets" the raw remote time is 3540 s behind ours, and /a3600 with /s60 adds 3600 -
  // 60 = 3540, so the difference is zero only after both are applied. Taken alone, either offset
  // would leave something to change.
  const Case cases[] = {
      {"plain",
       {"1:2/3", "/L"},
       kNow,
       "UTC0",
       1797996700,
       1797996700,
       1797996700,
       "\nWow! Both clocks are syncronized! (0)\n",
       "* Clocks syncronized - no update (0)\n"
       "^ End Merol Dec 23 03:32:33 2026\n",
       0,
       kNow},
      // The offsets and /m are reported even when nothing is to change.
      {"with offsets",
       {"1:2/3", "/L", "/a3600", "/s60", "/m100"},
       kNow,
       "UTC0",
       1797996700,
       1797996700 - 3540,
       1797996700,
       "TZ/DST adjustment - 60 (less)\n"
       "3600 (more)\n"
       "Maximum change allowed (100)\n"
       "\nWow! Both clocks are syncronized! (0)\n",
       "* Clocks syncronized - no update (0)\n"
       "^ End Merol Dec 23 03:32:33 2026\n",
       0,
       kNow,
       "+ Search object found 1 time\n"
       "- CmdLine -60 from remote\n"
       "CmdLine +3600 to remote\n"},
      // The day switches have nothing to guard when nothing changes.
      {"day switches",
       {"1:2/3", "/L", "/y", "/t"},
       kNow,
       "UTC0",
       1797996700,
       1797996700,
       1797996700,
       "\nWow! Both clocks are syncronized! (0)\n",
       "* Clocks syncronized - no update (0)\n"
       "^ End Merol Dec 23 03:32:33 2026\n",
       0,
       kNow},
  };
  for (const Case& c : cases) Check(c, kNowStamp);
}

// The offsets work on the remote's time before the difference is taken. /a3600 turns a remote 3525
// s behind into one 75 s ahead; /s7200 turns one 7125 s ahead into one 75 s behind, so here the
// direction of the change flips as well.
TEST(ClockUpdate, OffsetsReachTheReportsAndTheRecord) {
  // These cases replace `found`, as each offset leaves a CmdLine record of its own, with the sign
  // of its effect. The exchange record after it still has the hextimes from before the offset.
  const Case cases[] = {
      {"add",
       {"1:2/3", "/L", "/a3600"},
       kNow,
       "UTC0",
       1797996700,
       1797996775 - 3600,
       1797996775,
       "\nDifference from remote's clock = 75 seconds (more)\n"
       "\nSetting clock .. TZ/DST adjustment - 3600 (more)\n"
       "\nNewtime = 1797996828\n"
       "Verifying 1797996829\n"
       "Dec 23 03:33:49 2026\n",
       "+ Add 75 seconds to 1797996753\n"
       "# Checking Clock -  1797996829\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 03:33:49 2026\n",
       8,
       kNow + 76,
       "+ Search object found 1 time\n+ CmdLine +3600 to remote\n"},
      {"subtract",
       {"1:2/3", "/L", "/s7200"},
       kNow,
       "UTC0",
       1797996775,
       1797996700 + 7200,
       1797996700,
       "\nDifference from remote's clock = 75 seconds (less)\n"
       "\nSetting clock .. TZ/DST adjustment - 7200 (less)\n"
       "\nNewtime = 1797996678\n"
       "Verifying 1797996679\n"
       "Dec 23 03:31:19 2026\n",
       "- Sub 75 seconds from 1797996753\n"
       "~ Checking Clock -    1797996679\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Dec 23 03:31:19 2026\n",
       8,
       kNow - 74,
       "+ Search object found 1 time\n- CmdLine -7200 from remote\n"},
  };
  for (const Case& c : cases) Check(c, kNowStamp);
}

// Under /n Newtime is the time the clock would have been set to, and Verifying shows the clock as
// it was left. "Setting clock" is not printed, the status is 0 and no lastclok.fil is written, so
// the session stays open for a run without /n.
TEST(ClockUpdate, NoWriteReportsButLeavesTheClock) {
  // In the second case the limit is passed by 75 - 10 = 65. The line on the error stream appears
  // as well, though /n alone would have kept the clock from moving.
  const Case cases[] = {
      {"forward",
       {"1:2/3", "/L", "/n"},
       kNow,
       "UTC0",
       1797996700,
       1797996775,
       1797996775,
       "\nDifference from remote's clock = 75 seconds (more)\n"
       "\nNewtime = 1797996828\n"
       "Verifying 1797996753\n"
       "\nCMOS clock NOT updated .. NoWrite switch ON\n"
       "Dec 23 03:32:33 2026\n",
       "+ Add 75 seconds to 1797996753\n"
       "- NoWrite ON - no update (0)\n"
       "^ End Merol Dec 23 03:32:33 2026\n",
       0,
       kNow},
      // The limits still run and report under /n.
      {"with a limit",
       {"1:2/3", "/L", "/n", "/m10"},
       kNow,
       "UTC0",
       1797996775,
       1797996700,
       1797996700,
       "\nDifference from remote's clock = 75 seconds (less)\n"
       "Maximum change allowed (10)\n"
       "\nMAX(+/-) difference exceeded by 65\n"
       "\nNewtime = 1797996678\n"
       "Verifying 1797996753\n"
       "\nCMOS clock NOT updated .. NoWrite switch ON\n"
       "Dec 23 03:32:33 2026\n",
       "- Sub 75 seconds from 1797996753\n"
       "! Max(+/-) change exceeded - 65\n"
       "- NoWrite ON - no update (0)\n"
       "^ End Merol Dec 23 03:32:33 2026\n",
       0,
       kNow,
       kOneFound,
       HeldBack("-75", "exceeds /m10")},
  };
  for (const Case& c : cases) Check(c, kNowStamp);
}

// What a run that was stopped by a check prints and logs after the reading.
std::string StoppedConsole(const std::string& difference, const std::string& messages, int64_t newTimeShown,
                           int64_t clock, const std::string& stamp) {
  // A change stopped by a check ends in the same NoWrite words as /n, but "Setting clock" comes
  // first, since /n was not given. newTimeShown is the target itself, kNow - 76 for 76 s back.
  // SetConsole differs in this: it takes the time read back, one second later.
  return "\nDifference from remote's clock = " + difference + "\n" + "\nSetting clock .. " + messages +
         "\nNewtime = " + Decimal(newTimeShown) + "\n" + "Verifying " + Decimal(clock) + "\n" +
         "\nCMOS clock NOT updated .. NoWrite switch ON\n" + stamp;
}

// The records hold the change and what stopped it, in an order that depends on the check: a day
// switch logs its violation before the Add or Sub record, a limit after it. The status is 0, and
// no ElvlXit record stands before the end.
std::string StoppedLog(const std::string& records, const std::string& stamp) {
  return records + "- NoWrite ON - no update (0)\n^ End Merol " + stamp;
}

std::string SetConsole(const std::string& difference, const std::string& messages, int64_t newTime,
                       const std::string& stamp) {
  // newTime is the read-back, so the Newtime line shows one second less. For 75 s back the caller
  // gives kNow - 74, and the lines read 1797996678 and 1797996679. The same value is then the
  // case's clockAfter.
  return "\nDifference from remote's clock = " + difference + "\n" + "\nSetting clock .. " + messages +
         "\nNewtime = " + Decimal(newTime - 1) + "\n" + "Verifying " + Decimal(newTime) + "\n" + stamp;
}

// The Checking record is passed whole, because its blanks depend on the change: they bring the
// time under the one in the Add or Sub record.
std::string SetLog(const std::string& records, const std::string& check, const std::string& stamp) {
  return records + check + "# ElvlXit status (8)\n^ End Merol " + stamp;
}

// /[ limits changes back, /] changes forward and /m both. A change as large as the limit is still
// made and one second more is not, and the excess reported is the change less the limit: 76 - 75 =
// 1.
TEST(ClockUpdate, LimitsAtAndOneAboveTheirValues) {
  // It lies 53 s before the clock, which does not matter to the limits: they measure them minus
  // ours.
  const int64_t a = 1797996700;  // ours on the exchange line
  const std::string n = "1797996753";
  // The "/[ forward" and "/] back" cases pass 76 s under a limit of 10, which shows that each of
  // the two looks at its own direction only. /m0 stops even one second. With two limits both are
  // checked and reported, /[ first: 76 - 50 = 26, then 76 - 60 = 16. /m announces its value also
  // where it is not exceeded.
  const Case cases[] = {
      {"/[ at",
       {"1:2/3", "/L", "/[75"},
       kNow,
       "UTC0",
       a + 75,
       a,
       a,
       SetConsole("75 seconds (less)", "", kNow - 74, "Dec 23 03:31:19 2026\n"),
       SetLog("- Sub 75 seconds from " + n + "\n", "~ Checking Clock -    1797996679\n",
              "Dec 23 03:31:19 2026\n"),
       8,
       kNow - 74},
      {"/[ above",
       {"1:2/3", "/L", "/[75"},
       kNow,
       "UTC0",
       a + 76,
       a,
       a,
       StoppedConsole("76 seconds (less)", "MAX(-) difference exceeded by 1\n", kNow - 76, kNow, kNowStamp),
       StoppedLog("- Sub 76 seconds from " + n + "\n! Max(-) change exceeded - 1\n", kNowStamp),
       0,
       kNow,
       kOneFound,
       HeldBack("-76", "exceeds /[75")},
      {"/[ forward",
       {"1:2/3", "/L", "/[10"},
       kNow,
       "UTC0",
       a,
       a + 76,
       a + 76,
       SetConsole("76 seconds (more)", "", kNow + 77, "Dec 23 03:33:50 2026\n"),
       SetLog("+ Add 76 seconds to " + n + "\n", "# Checking Clock -  1797996830\n",
              "Dec 23 03:33:50 2026\n"),
       8,
       kNow + 77},
      {"/] at",
       {"1:2/3", "/L", "/]75"},
       kNow,
       "UTC0",
       a,
       a + 75,
       a + 75,
       SetConsole("75 seconds (more)", "", kNow + 76, "Dec 23 03:33:49 2026\n"),
       SetLog("+ Add 75 seconds to " + n + "\n", "# Checking Clock -  1797996829\n",
              "Dec 23 03:33:49 2026\n"),
       8,
       kNow + 76},
      {"/] above",
       {"1:2/3", "/L", "/]75"},
       kNow,
       "UTC0",
       a,
       a + 76,
       a + 76,
       StoppedConsole("76 seconds (more)", "MAX(+) difference exceeded by 1\n", kNow + 76, kNow, kNowStamp),
       StoppedLog("+ Add 76 seconds to " + n + "\n! Max(+) change exceeded - 1\n", kNowStamp),
       0,
       kNow,
       kOneFound,
       HeldBack("+76", "exceeds /]75")},
      {"/] back",
       {"1:2/3", "/L", "/]10"},
       kNow,
       "UTC0",
       a + 76,
       a,
       a,
       SetConsole("76 seconds (less)", "", kNow - 75, "Dec 23 03:31:18 2026\n"),
       SetLog("- Sub 76 seconds from " + n + "\n", "~ Checking Clock -    1797996678\n",
              "Dec 23 03:31:18 2026\n"),
       8,
       kNow - 75},
      {"/m at",
       {"1:2/3", "/L", "/m75"},
       kNow,
       "UTC0",
       a + 75,
       a,
       a,
       SetConsole("75 seconds (less)", "Maximum change allowed (75)\n", kNow - 74, "Dec 23 03:31:19 2026\n"),
       SetLog("- Sub 75 seconds from " + n + "\n", "~ Checking Clock -    1797996679\n",
              "Dec 23 03:31:19 2026\n"),
       8,
       kNow - 74},
      {"/m above back",
       {"1:2/3", "/L", "/m75"},
       kNow,
       "UTC0",
       a + 76,
       a,
       a,
       StoppedConsole("76 seconds (less)",
                      "Maximum change allowed (75)\n\nMAX(+/-) difference exceeded by 1\n", kNow - 76, kNow,
                      kNowStamp),
       StoppedLog("- Sub 76 seconds from " + n + "\n! Max(+/-) change exceeded - 1\n", kNowStamp),
       0,
       kNow,
       kOneFound,
       HeldBack("-76", "exceeds /m75")},
      {"/m above forward",
       {"1:2/3", "/L", "/m75"},
       kNow,
       "UTC0",
       a,
       a + 76,
       a + 76,
       StoppedConsole("76 seconds (more)",
                      "Maximum change allowed (75)\n\nMAX(+/-) difference exceeded by 1\n", kNow + 76, kNow,
                      kNowStamp),
       StoppedLog("+ Add 76 seconds to " + n + "\n! Max(+/-) change exceeded - 1\n", kNowStamp),
       0,
       kNow,
       kOneFound,
       HeldBack("+76", "exceeds /m75")},
      {"/m0",
       {"1:2/3", "/L", "/m0"},
       kNow,
       "UTC0",
       a,
       a + 1,
       a + 1,
       StoppedConsole("1 second (more)", "Maximum change allowed (0)\n\nMAX(+/-) difference exceeded by 1\n",
                      kNow + 1, kNow, kNowStamp),
       StoppedLog("+ Add 1 second to " + n + "\n! Max(+/-) change exceeded - 1\n", kNowStamp),
       0,
       kNow,
       kOneFound,
       HeldBack("+1", "exceeds /m0")},
      {"two limits",
       {"1:2/3", "/L", "/m60", "/[50"},
       kNow,
       "UTC0",
       a + 76,
       a,
       a,
       StoppedConsole("76 seconds (less)",
                      "Maximum change allowed (60)\nMAX(-) difference exceeded by 26\n"
                      "\nMAX(+/-) difference exceeded by 16\n",
                      kNow - 76, kNow, kNowStamp),
       StoppedLog("- Sub 76 seconds from " + n +
                      "\n! Max(-) change exceeded - 26\n! Max(+/-) change exceeded - 16\n",
                  kNowStamp),
       0,
       kNow,
       kOneFound,
       HeldBack("-76", "exceeds /[50 and exceeds /m60")},
  };
  for (const Case& c : cases) Check(c, kNowStamp);
}

// /y at 00:01:40 local time and /t at 23:58:20, in zones where UTC is
// half a day away, so only the local time of day can decide.
constexpr int64_t kJustAfterMidnight = 1797948100;  // Dec 23 00:01:40 2026 at UTC+10
// In a POSIX TZ string the sign counts west of UTC, so XST-10 is UTC+10. Local midnight is
// 1797948000, 100 s before kJustAfterMidnight, while in UTC it is still 14:01:40 on the 22nd.
const std::string kAfterStamp = "Dec 23 00:01:40 2026\n";
constexpr int64_t kJustBeforeMidnight = 1798019900;  // Dec 22 23:58:20 2026 at UTC-10
// XST10 is UTC-10: local midnight is at 1798020000, 100 s ahead of kJustBeforeMidnight. In UTC it
// is already 09:58:20 on the 23rd.
const std::string kBeforeStamp = "Dec 22 23:58:20 2026\n";

// The two switches treat midnight itself differently. A change back that lands on it is refused by
// /y, while a change forward that lands on it is allowed by /t. So /y needs a change smaller than
// the seconds since midnight, and /t one no larger than the seconds left.
TEST(ClockUpdate, DaySwitchesOnBothSidesOfMidnight) {
  const int64_t p = kJustAfterMidnight, q = kJustBeforeMidnight;
  // Each is 100 s before its clock. Only the difference between the two hextimes counts; the
  // distance to midnight is measured from the clock.
  const int32_t a = 1797948000, b = 1798019800;  // ours
  // 100 s back from 1797948100 is midnight exactly and is stopped; 99 s back sets 00:00:01, which
  // is read back as 00:00:02. A change forward does not concern /y, however near midnight is.
  const Case after[] = {
      {"/y at",
       {"1:2/3", "/L", "/y"},
       p,
       "XST-10",
       a + 100,
       a,
       a,
       StoppedConsole("100 seconds (less)", "\nRollback violation - no update\n", p - 100, p, kAfterStamp),
       StoppedLog("! Day Rollback violation\n- Sub 100 seconds from 1797948100\n", kAfterStamp),
       0,
       p,
       kOneFound,
       HeldBack("-100", "reaches into yesterday (/y)")},
      {"/y one below",
       {"1:2/3", "/L", "/y"},
       p,
       "XST-10",
       a + 99,
       a,
       a,
       SetConsole("99 seconds (less)", "", p - 98, "Dec 23 00:00:02 2026\n"),
       SetLog("- Sub 99 seconds from 1797948100\n", "~ Checking Clock -    1797948002\n",
              "Dec 23 00:00:02 2026\n"),
       8,
       p - 98},
      {"/y forward",
       {"1:2/3", "/L", "/y"},
       p,
       "XST-10",
       a,
       a + 100,
       a + 100,
       SetConsole("100 seconds (more)", "", p + 101, "Dec 23 00:03:21 2026\n"),
       SetLog("+ Add 100 seconds to 1797948100\n", "# Checking Clock -   1797948201\n",
              "Dec 23 00:03:21 2026\n"),
       8,
       p + 101},
  };
  for (const Case& c : after) Check(c, kAfterStamp);
  // 100 s forward from 1798019900 sets midnight exactly and passes, although the read-back then
  // shows 00:00:01 of the next day. 101 s is stopped. A change back does not concern /t.
  const Case before[] = {
      {"/t at",
       {"1:2/3", "/L", "/t"},
       q,
       "XST10",
       b,
       b + 100,
       b + 100,
       SetConsole("100 seconds (more)", "", q + 101, "Dec 23 00:00:01 2026\n"),
       SetLog("+ Add 100 seconds to 1798019900\n", "# Checking Clock -   1798020001\n",
              "Dec 23 00:00:01 2026\n"),
       8,
       q + 101},
      {"/t one above",
       {"1:2/3", "/L", "/t"},
       q,
       "XST10",
       b,
       b + 101,
       b + 101,
       StoppedConsole("101 seconds (more)", "\nOverrun violation - no update\n", q + 101, q, kBeforeStamp),
       StoppedLog("! Day Overrun violation\n+ Add 101 seconds to 1798019900\n", kBeforeStamp),
       0,
       q,
       kOneFound,
       HeldBack("+101", "reaches into tomorrow (/t)")},
      {"/t back",
       {"1:2/3", "/L", "/t"},
       q,
       "XST10",
       b + 101,
       b,
       b,
       SetConsole("101 seconds (less)", "", q - 100, "Dec 22 23:56:40 2026\n"),
       SetLog("- Sub 101 seconds from 1798019900\n", "~ Checking Clock -     1798019800\n",
              "Dec 22 23:56:40 2026\n"),
       8,
       q - 100},
  };
  for (const Case& c : before) Check(c, kBeforeStamp);
}

// Under /q the day switches read the local time themselves: with /L from the
// run header's stamp, without it from the clock.
TEST(ClockUpdate, DaySwitchesUnderQuiet) {
  // Smaller than Case, as the console has to be empty and neither the log nor the error stream is
  // compared here.
  struct Quiet {
    std::vector<std::string> args;
    int64_t clock;
    std::string tz;
    int32_t ours, them;
    int status;
    int64_t clockAfter;
  };
  const int64_t p = kJustAfterMidnight, q = kJustBeforeMidnight;
  // Each switch is tried just within its bound and just past it: 100 s back is stopped and 99 s is
  // not, 101 s forward is stopped and 100 s is not. The last two repeat one case of each switch
  // with /L, where the local time is found the other way.
  const Quiet cases[] = {
      {{"1:2/3", "/q", "/y"}, p, "XST-10", 1797948100, 1797948000, 0, p},
      {{"1:2/3", "/q", "/y"}, p, "XST-10", 1797948099, 1797948000, 8, p - 98},
      {{"1:2/3", "/q", "/t"}, q, "XST10", 1798019800, 1798019901, 0, q},
      {{"1:2/3", "/q", "/t"}, q, "XST10", 1798019800, 1798019900, 8, q + 101},
      {{"1:2/3", "/q", "/L", "/y"}, p, "XST-10", 1797948100, 1797948000, 0, p},
      {{"1:2/3", "/q", "/L", "/t"}, q, "XST10", 1798019800, 1798019900, 8, q + 101},
  };
  for (const Quiet& c : cases) {
    Invocation invocation;
    invocation.args = c.args;
    invocation.clock = c.clock;
    invocation.tz = c.tz;
    invocation.files["binkley.log"] = MailerLog(c.ours, c.them);
    Outcome out = RunMerol(invocation);
    SCOPED_TRACE(c.args.back() + " " + std::to_string(c.status));
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.clock, c.clockAfter);
    // The record goes with the set: a change held back under /q leaves none, so a later run can
    // still take the session.
    EXPECT_EQ(out.Has("lastclok.fil"), c.status == 8);
  }
}

// /t and /y measure to the day's real midnights: in Berlin 29 Mar 2026 has
// 23 hours and 25 Oct 2026 has 25.
TEST(ClockUpdate, DaySwitchesOnDaysOfOtherLengths) {
  // Only what decides the outcome: `change` is measured against the real seconds to or since
  // midnight, and a status of 8 means it was let through.
  struct Length {
    const char* name;
    const char* day;  // /y or /t
    int64_t clock;
    int32_t change;  // them minus ours
    int status;
  };
  // The bounds come from the true length of the day. At 00:30 on the 23-hour day 82800 - 1800 =
  // 81000 s are left, where a day of 24 hours would have 84600. At 03:00 on the 25-hour day 14400
  // s have passed, although the clock face says 10800.
  constexpr int64_t kShortDay0030 = 1774740600;  // 29 Mar 00:30 CET: 81000 s to midnight
  constexpr int64_t kShortDay2330 = 1774819800;  // 29 Mar 23:30 CEST: 81000 s since midnight
  constexpr int64_t kLongDay0030 = 1792881000;   // 25 Oct 00:30 CEST: 88200 s to midnight
  constexpr int64_t kLongDay0300 = 1792893600;   // 25 Oct 03:00 CET: 14400 s since midnight
  // The changes lie between the true bound and the one a 24-hour day would give, or right at the
  // true one. 82000 s forward on the short day would pass if 84600 s were left; 86000 s on the
  // long day would be stopped, though 88200 are. Back, 82000 s at 23:30 would pass by the clock
  // face and 12000 s at 03:00 would be stopped.
  const Length cases[] = {
      {"short day forward into tomorrow", "/t", kShortDay0030, 82000, 0},
      {"short day forward to midnight", "/t", kShortDay0030, 81000, 8},
      {"short day back into yesterday", "/y", kShortDay2330, -82000, 0},
      {"short day back within it", "/y", kShortDay2330, -80999, 8},
      {"long day forward within it", "/t", kLongDay0030, 86000, 8},
      {"long day forward past it", "/t", kLongDay0030, 88201, 0},
      {"long day back within it", "/y", kLongDay0300, -12000, 8},
      {"long day back to its midnight", "/y", kLongDay0300, -14400, 0},
  };
  for (const Length& c : cases) {
    SCOPED_TRACE(c.name);
    Invocation invocation;
    invocation.args = {"1:2/3", "/q", c.day};
    invocation.clock = c.clock;
    invocation.tz = "Europe/Berlin";
    // Any hextime would do, since the program uses only the difference; it need not be near the
    // clock of the case.
    const int32_t ours = 1774000000;
    invocation.files["binkley.log"] = MailerLog(ours, ours + c.change);
    Outcome out = RunMerol(invocation);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.status, c.status);
    // A change let through shows in full plus the second of the read-back; a change held back
    // leaves the clock exactly as it was.
    EXPECT_EQ(out.clock, c.status == 8 ? c.clock + c.change + 1 : c.clock);
  }
}

// lastclok.fil keeps one session from being applied twice. Without it the second run would find
// the same 75 s on the exchange line and add them again to a clock that is already right.
TEST(ClockUpdate, SecondRunOverTheSameLogEndsWithFive) {
  Invocation first;
  first.args = {"1:2/3", "/L"};
  first.files["binkley.log"] = MailerLog(1797996700, 1797996775);
  Outcome one = RunMerol(first);
  ASSERT_EQ(one.status, 8);

  // The second run goes on from where the first ended: the same mailer log and arguments, but the
  // clock at 1797996829 and the record and the log the first one left. Leaving out any of these
  // would make it a first run again.
  Invocation second = first;
  second.clock = *one.clock;
  second.files["lastclok.fil"] = one.File("lastclok.fil");
  second.files["MEROL.LOG"] = one.File("MEROL.LOG");
  Outcome two = RunMerol(second);
  EXPECT_EQ(two.status, 5);
  EXPECT_EQ(two.out, kBanner + "No updateable session with 1:2/3\nLast Merol: (6b2b40e7) update.. (5)\n");
  // The log is appended to, so the first run's records have to stand unchanged before the new
  // ones. The record is logged in decimal, 1797996775, while the console gives the same time in
  // hex, 6b2b40e7.
  EXPECT_EQ(two.Log(), one.Log() +
                           "\nMerol 0.C - Dec 23 03:33:49 2026\n"
                           "# Look in  - binkley.log\n"
                           "# Look for - 1:2/3\n"
                           "# lastclok from GMT 1797996775\n"
                           "- No update session with 1:2/3\n"
                           "# ElvlXit status (5)\n"
                           "^ End Merol Dec 23 03:33:49 2026\n");
  EXPECT_EQ(two.clock, *one.clock);
  EXPECT_EQ(two.File("lastclok.fil"), "1797996775");
}

// The record is written before the clock is set, so when the set is refused the old record has to
// come back. If 1797996775 stayed in the file, the next run would end with 5 and the 75 s would
// never be applied.
TEST(ClockUpdate, RefusedSetEndsWithNineAndKeepsTheRecord) {
  Invocation invocation;
  invocation.args = {"1:2/3", "/L"};
  invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
  // Older than the session's 1797996775, so the session is still to be applied, and different from
  // it, so a record that was not put back shows.
  invocation.files["lastclok.fil"] = "1797990000";
  invocation.env["MEROL_SIM_REFUSE_SET"] = "1";
  Outcome out = RunMerol(invocation);
  std::string text = "6b2b409c/6b2b40e7";
  EXPECT_EQ(out.status, 9);
  // Newtime is what was asked for; Verifying is the clock read after the refusal and so shows the
  // old time. The reason then stands where a held-back change has its NoWrite words.
  EXPECT_EQ(out.out, ConsoleHead(kNowStamp, kNow, 1797996700, 1797996775, text) +
                         "\nDifference from remote's clock = 75 seconds (more)\n"
                         "\nSetting clock .. "
                         "\nNewtime = 1797996828\n"
                         "Verifying 1797996753\n"
                         "\nCMOS clock NOT updated .. can't set the clock: Operation not permitted (9)\n"
                         "Dec 23 03:32:33 2026\n");
  EXPECT_EQ(out.err, kNoRightHint);
  EXPECT_EQ(out.Log(),
            LogHead(kNowStamp, text, "# lastclok from GMT 1797990000\n+ Search object found 1 time\n") +
                "+ Add 75 seconds to 1797996753\n"
                "! Clock set failed - Operation not permitted\n"
                "# ElvlXit status (9)\n"
                "^ End Merol Dec 23 03:32:33 2026\n");
  EXPECT_EQ(out.clock, kNow);
  EXPECT_EQ(out.File("lastclok.fil"), "1797990000");

  // Run again with the same files, the old record among them, but quiet and without /L. The status
  // and the error stream must not depend on /q.
  invocation.args = {"1:2/3", "/q"};
  Outcome quiet = RunMerol(invocation);
  EXPECT_EQ(quiet.status, 9);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, out.err);  // the reason reaches cron mail and the journal
  EXPECT_EQ(quiet.File("lastclok.fil"), "1797990000");
}

// A time before 1970 is refused by the system as out of range.
TEST(ClockUpdate, TimeBefore1970IsRefused) {
  Invocation invocation;
  invocation.args = {"1:2/3", "/L"};
  invocation.clock = 100;
  invocation.files["binkley.log"] = MailerLog(200, 50);
  Outcome out = RunMerol(invocation);
  std::string stamp = "Jan 01 00:01:40 1970\n";
  EXPECT_EQ(out.status, 9);
  EXPECT_EQ(out.out, ConsoleHead(stamp, 100, 200, 50, "000000c8/00000032") +
                         "\nDifference from remote's clock = 150 seconds (less)\n"
                         "\nSetting clock .. "
                         "\nNewtime = -50\n"
                         "Verifying 100\n"
                         "\nCMOS clock NOT updated .. can't set the clock: Invalid argument (9)\n" +
                         stamp);
  // The reason alone, "Invalid argument", as the time is at fault here. The refusal for lack of
  // the right to set the clock is compared with kNoRightHint instead.
  EXPECT_EQ(out.err, "merol: can't set the clock: Invalid argument\n");
  EXPECT_EQ(out.Log(), LogHead(stamp, "000000c8/00000032") +
                           "- Sub 150 seconds from 100\n"
                           "! Clock set failed - Invalid argument\n"
                           "# ElvlXit status (9)\n"
                           "^ End Merol " +
                           stamp);
  EXPECT_EQ(out.clock, 100);
  EXPECT_FALSE(out.Has("lastclok.fil"));
}

// The record comes before the clock: one that cannot be made durable (a
// full disk at its sync) stops the set, and the run ends as a file failure.
TEST(ClockUpdate, RecordThatCannotBeWrittenStopsTheSet) {
  Invocation invocation;
  invocation.args = {"1:2/3", "/L"};
  invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
  // The errno the failing sync reports; 28 is ENOSPC, as the message on the error stream shows.
  // The next setting lets one sync through, so the failure meets lastclok.fil and not the step
  // history.
  invocation.env["MEROL_SIM_FSYNC_ERRNO"] = "28";
  invocation.env["MEROL_SIM_SYNCS_BEFORE_FAILURE"] = "1";  // the step history's, written first
  Outcome out = RunMerol(invocation);
  std::string text = "6b2b409c/6b2b40e7";
  EXPECT_EQ(out.status, 2);
  // The console breaks off after "Setting clock": no Newtime and no Verifying line, because the
  // run ends before it gets to the clock. The change has been logged by then, so the log has the
  // Add record followed by the failure.
  EXPECT_EQ(out.out, ConsoleHead(kNowStamp, kNow, 1797996700, 1797996775, text) +
                         "\nDifference from remote's clock = 75 seconds (more)\n"
                         "\nSetting clock .. Can't write lastclok.fil.. (2)\n");
  EXPECT_EQ(out.err, "merol: can't write lastclok.fil: No space left on device\n");
  EXPECT_EQ(out.Log(), LogHead(kNowStamp, text, "+ Search object found 1 time\n") +
                           "+ Add 75 seconds to 1797996753\n"
                           "! Write failed on lastclok.fil (2)\n"
                           "^ End Merol " +
                           kNowStamp);
  EXPECT_EQ(out.clock, kNow);
  // Neither a lastclok.fil nor a half-written temporary file may be left beside the logs.
  EXPECT_EQ(out.entries, (std::vector<std::string>{"MEROL.LOG", "binkley.log"}));
}

// A record renamed into place that its directory's sync cannot make durable
// is taken back, and the step history written before it too: the session
// still counts as not applied, and the clock stays.
TEST(ClockUpdate, RecordNotDurableIsTakenBack) {
  // Its content has only to be recognizable, as it must come back byte for byte.
  const std::string history = "# a history of no step\n";
  // Taking back means two things: with files there before, their old content returns; without
  // them, the new ones are removed. An empty lastclok.fil or history left behind would not do,
  // which is why Has is compared with `before`.
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "with a record and a history before" : "without them");
    Invocation invocation;
    invocation.args = {"1:2/3", "/q"};
    invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
    if (before) invocation.files["lastclok.fil"] = "1797990000";
    if (before) invocation.files["clocksteps.txt"] = history;
    // It is the directory's sync that fails here, after the rename, so the new record is already
    // in place under its name when the error comes; 5 is EIO, as the message shows.
    invocation.env["MEROL_SIM_DIRSYNC_ERRNO"] = "5";
    invocation.env["MEROL_SIM_SYNCS_BEFORE_FAILURE"] = "1";  // the step history's
    invocation.listsStepHistory = true;
    Outcome out = RunMerol(invocation);
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.err, "merol: can't write lastclok.fil: Input/output error\n");
    EXPECT_EQ(out.clock, kNow);
    EXPECT_EQ(out.Has("lastclok.fil"), before);
    EXPECT_EQ(out.Has("clocksteps.txt"), before);
    if (before) {
      EXPECT_EQ(out.File("lastclok.fil"), "1797990000");
      EXPECT_EQ(out.File("clocksteps.txt"), history);
    }
  }
}

// The same when the system refuses the rename: another user's record in a
// sticky directory of theirs, and the run without the right to override it.
TEST(ClockUpdate, RecordThatCannotBeReplacedStopsTheSet) {
  // Without root the file could not be given to another user, nor the run to kRecordReader, so
  // there would be nothing to refuse the rename.
  if (geteuid() != 0) GTEST_SKIP() << "giving lastclok.fil to another user takes root";
  Invocation invocation;
  invocation.args = {"1:2/3", "/q"};
  invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
  invocation.files["lastclok.fil"] = "1797990000";
  invocation.prepare = RecordOfAnotherUserInAStickyDirectory;
  invocation.user = kRecordReader;
  Outcome out = RunMerol(invocation);
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.out, "");
  // The same system error as a refused clock set gives, but it names lastclok.fil and the status
  // is 2, not 9: the run failed at the file and did not try the clock.
  EXPECT_EQ(out.err, "merol: can't write lastclok.fil: Operation not permitted\n");
  EXPECT_EQ(out.clock, kNow);
  EXPECT_EQ(out.File("lastclok.fil"), "1797990000");
}

// The record is replaced, not rewritten in place, and no temporary file is
// left: a new record has the permissions a file opened with "w" would get,
// a replaced one keeps its own and its group.
TEST(ClockUpdate, RecordIsReplacedAtomically) {
  // Three masks, each with and without a record before. A new record gets 0644, 0600 and 0666 from
  // them. The old record's 0640 is none of these, so a mode that was kept cannot be mistaken for a
  // fresh one.
  for (bool before : {false, true}) {
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
      SCOPED_TRACE(std::string(before ? "over a record, " : "new, ") + std::to_string(mask));
      Invocation invocation;
      invocation.args = {"1:2/3"};
      invocation.files["binkley.log"] = MailerLog(1797996700, 1797996775);
      if (before) invocation.files["lastclok.fil"] = "1797990000";
      // The mask has to be in force when the program makes its file, as the expected mode is
      // worked out from it. chmod is not subject to the mask, so the old record has 0640 under all
      // three.
      invocation.prepare = [mask, before] {
        umask(mask);
        if (!before) return;
        chmod("lastclok.fil", 0640);
        (void)!chown("lastclok.fil", 0, 65534);
      };
      Outcome out = RunMerol(invocation);
      EXPECT_EQ(out.status, 8);
      EXPECT_EQ(out.File("lastclok.fil"), "1797996775");
      EXPECT_EQ(out.modes["lastclok.fil"], before ? 0640u : 0666u & ~mask);
      // Only root can be sure to give the file to group 65534, so without root the chown above may
      // fail, its result is ignored, and the group is not compared.
      if (before && geteuid() == 0) {
        EXPECT_EQ(out.groups["lastclok.fil"], 65534u);
      }
      // No /L here, so no MEROL.LOG. The list is compared whole, and a temporary file left from
      // the replacement would show in it.
      EXPECT_EQ(out.entries, (std::vector<std::string>{"binkley.log", "lastclok.fil"}));
    }
  }
}

// The program's times are 32-bit; the clock is set right across the wrap of
// 19 January 2038 and the stamps show 2038.
TEST(ClockUpdate, AcrossThe2038Wrap) {
  const int64_t before = 2147483580;  // Jan 19 03:13:00 2038 UTC
  const int64_t after = 2147483700;   // Jan 19 03:15:00 2038 UTC, past the wrap
  // 0x8000001b is 2147483675 unsigned and negative as int32_t. It is 75 past 0x7fffffd0, though
  // compared as signed numbers it would seem far behind it.
  const int32_t wrapped = static_cast<int32_t>(0x8000001bu);
  // The wrap falls between the two hextimes in the first and last case, and only between the old
  // clock and the new one in the second. From 2147483580, 75 s forward is 2147483655, printed as
  // -2147483641, while clockAfter stays the unwrapped before + 76. Going back, 2147483700 prints
  // as -2147483596 and the new time, 2147483625, is positive again.
  const Case cases[] = {
      {"exchange across the wrap",
       {"1:2/3", "/L"},
       before,
       "UTC0",
       0x7fffffd0,
       wrapped,
       wrapped,
       "\nDifference from remote's clock = 75 seconds (more)\n"
       "\nSetting clock .. "
       "\nNewtime = -2147483641\n"
       "Verifying -2147483640\n"
       "Jan 19 03:14:16 2038\n",
       "+ Add 75 seconds to 2147483580\n"
       "# Checking Clock -  -2147483640\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Jan 19 03:14:16 2038\n",
       8,
       before + 76},
      {"exchange before the wrap",
       {"1:2/3", "/L"},
       before,
       "UTC0",
       0x7fffff6c,
       0x7fffffb7,
       0x7fffffb7,
       "\nDifference from remote's clock = 75 seconds (more)\n"
       "\nSetting clock .. "
       "\nNewtime = -2147483641\n"
       "Verifying -2147483640\n"
       "Jan 19 03:14:16 2038\n",
       "+ Add 75 seconds to 2147483580\n"
       "# Checking Clock -  -2147483640\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Jan 19 03:14:16 2038\n",
       8,
       before + 76},
      {"back across the wrap",
       {"1:2/3", "/L"},
       after,
       "UTC0",
       static_cast<int32_t>(0x8000002au),
       0x7fffffdf,
       0x7fffffdf,
       "\nDifference from remote's clock = 75 seconds (less)\n"
       "\nSetting clock .. "
       "\nNewtime = 2147483625\n"
       "Verifying 2147483626\n"
       "Jan 19 03:13:46 2038\n",
       "- Sub 75 seconds from -2147483596\n"
       "~ Checking Clock -    2147483626\n"
       "# ElvlXit status (8)\n"
       "^ End Merol Jan 19 03:13:46 2038\n",
       8,
       after - 74},
  };
  // Checked one by one, as the start stamp is not part of a case and the last one starts two
  // minutes later than the others.
  Check(cases[0], "Jan 19 03:13:00 2038\n");
  Check(cases[1], "Jan 19 03:13:00 2038\n");
  Check(cases[2], "Jan 19 03:15:00 2038\n");
}

}  // namespace
