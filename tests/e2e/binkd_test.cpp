// binkd logs under /b: each process's sessions followed from start to done,
// the reading taken from the TIME line of the last password-protected
// session with the remote that ended OK.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// The default clock lies 27 min 33 s after the default session's 03:05:00. The prefixes hold no
// year, so a case whose dates belong to another year has to bring its own clock, as the leap-day
// case of 2028 does.
constexpr int64_t kClock = 1797996753;  // 2026-12-23 03:32:33 UTC

// One binkd log line; `when` is the prefix's "23 Dec 03:05:00".
std::string Line(const std::string& when, int pid, const std::string& text) {
  // The process id in brackets is what ties a line to its session when several processes write to
  // one log. The leading plus is fixed here; RefusedCall writes its one line with a question mark
  // by hand.
  return "+ " + when + " [" + std::to_string(pid) + "] " + text + "\n";
}

// The defaults describe a session that gives a reading: our 03:05:00 against the remote's
// 03:06:15, with a password and an OK. A test changes the one field it is about, so a different
// result can be put down to that field. An empty time or password leaves its whole line out of the
// log.
struct Session {
  int pid = 100;
  std::string when = "23 Dec 03:05:00";
  std::string address = "2:5020/2@fidonet";
  std::string time = "Wed, 23 Dec 2026 03:06:15 +0000";  // the remote's clock, 75 s ahead
  std::string password = "pwd protected session (MD5)";
  std::string result = "OK";
};

// A call as binkd logs it, with the process's empty line before it.
std::string Call(const Session& s) {
  // With every field set this makes 12 lines, the empty one included, and
  // NoSessionCountsTheLinesRead expects that number. The TIME line comes before the addr: line, as
  // in the incoming sessions, and all prefixes carry the same time, so s.when is also our side of
  // the reading.
  return "\n" + Line(s.when, s.pid, "call to " + s.address) +
         Line(s.when, s.pid, "trying 127.0.0.1 [127.0.0.1]:24555...") + Line(s.when, s.pid, "connected") +
         Line(s.when, s.pid, "outgoing session with 127.0.0.1:24555") + Line(s.when, s.pid, "SYS Remote") +
         (s.time.empty() ? "" : Line(s.when, s.pid, "TIME " + s.time)) +
         Line(s.when, s.pid, "VER binkd/1.1a-115/Linux binkp/1.1") +
         Line(s.when, s.pid, "addr: " + s.address) +
         (s.password.empty() ? "" : Line(s.when, s.pid, s.password)) +
         Line(s.when, s.pid, "done (to " + s.address + ", " + s.result + ", S/R: 0/0 (0/0 bytes))") +
         Line(s.when, s.pid, "session closed, quitting...");
}

// Takes a plain function pointer, so the lambdas passed in must not capture anything. The change
// is made to a fresh default Session, which keeps the cases independent of each other.
Session With(void (*change)(Session&)) {
  Session s;
  change(s);
  return s;
}

// The exchange text gives our time first and the remote's second, in hex seconds since 1970:
// 6b2b3a5c is 1797995100 and 6b2b3aa7 is 1797995175, 75 more.
const std::string kAhead75 = "6b2b3a5c / 6b2b3aa7";  // 03:05:00 and 03:06:15 UTC
// Five minutes into the year, so a prefix of 31 Dec read at this clock has to be dated to the year
// before, and one of 01 Jan to the new year.
constexpr int64_t kNewYearsDay = 1798761900;         // 2027-01-01 00:05:00 UTC

// The cases fill this aggregate by position, and many stop after change and take the defaults. A
// new field therefore belongs at the end, with a default: put in between, it would shift the
// values of the cases that go further.
struct BinkdCase {
  const char* name;
  std::vector<std::string> args;
  std::string log;  // binkd.log
  int status;
  std::string exchange;  // for status 8: the "Last Merol:" text
  // The move without the extra second that the test adds, so the figure can be compared directly
  // with the difference of the two exchange times plus any offset switch.
  int64_t change = 0;    // for status 8: how far the clock moved
  std::string tz = "UTC0";
  std::map<std::string, std::string> more;  // further files
  int64_t clock = kClock;
};

// Without this overload googletest prints a failing parameter as raw bytes. It is found by
// argument-dependent lookup, so it has to stay in the namespace of BinkdCase.
void PrintTo(const BinkdCase& c, std::ostream* os) { *os << c.name; }

// googletest accepts only letters, digits and underscores here, and a name may occur once within
// an instantiation. Case names must keep to both rules.
std::string CaseName(const testing::TestParamInfo<BinkdCase>& info) { return info.param.name; }

// One test body serves several instantiations; the prefix of each, such as Sessions or Clocks,
// leads the test's full name and lets a filter pick that group.
class Binkd : public testing::TestWithParam<BinkdCase> {};

// Runs the program on one log and checks the outcome from outside: the status, the exchange text
// and where the clock ends up. What the scan thought of each session is seen only through these.
TEST_P(Binkd, Reading) {
  const BinkdCase& c = GetParam();
  Invocation run{c.args, c.more};
  // Set after the further files, so the log field wins over a binkd.log among them. The file is
  // written even when the text is empty: in LogNamed the reading can then come only from node.log.
  run.files["binkd.log"] = c.log;
  run.tz = c.tz;
  run.clock = c.clock;
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, c.status) << o.out;
  // An ending other than 8 must leave the clock exactly where it was. The exchange and change
  // fields are not looked at in that case.
  if (c.status != 8) {
    EXPECT_EQ(o.clock, c.clock);
    return;
  }
  // The newlines on both sides make the whole line match, so a longer number or trailing text
  // would fail.
  EXPECT_NE(o.out.find("\nLast Merol: " + c.exchange + "\n"), std::string::npos) << o.out;
  // The clock is set to its old value plus the change and has gone on by one second when the run
  // ends: from 1797996753 with a change of 75 it is set to 1797996828 and ends at 1797996829.
  EXPECT_EQ(o.clock, c.clock + c.change + 1);
}

// Given without a domain, so it matches the remote under any domain; the AnyDomain case holds it
// against 2:5020/2@fidorus.
const std::string kRemote = "2:5020/2";

// The lines of both processes are mixed, and 200's TIME is the first in the log. It is 600 s
// ahead, 100's only 75 s, so an expected change of 75 proves that the TIME, address and password
// lines were kept apart by process id.
std::string Interleaved() {
  // 100 calls the remote, 200 takes a call from another node meanwhile.
  return "\n" + Line("23 Dec 03:05:00", 100, "call to 2:5020/2@fidonet") +
         Line("23 Dec 03:05:00", 100, "outgoing session with 127.0.0.1:24555") + "\n" +
         Line("23 Dec 03:05:00", 200, "incoming session with 127.0.0.1") +
         Line("23 Dec 03:05:00", 200, "TIME Wed, 23 Dec 2026 03:15:00 +0000") +
         Line("23 Dec 03:05:00", 100, "TIME Wed, 23 Dec 2026 03:06:15 +0000") +
         Line("23 Dec 03:05:00", 200, "addr: 2:5020/21@fidonet") +
         Line("23 Dec 03:05:00", 100, "addr: 2:5020/2@fidonet") +
         Line("23 Dec 03:05:00", 200, "pwd protected session (MD5)") +
         Line("23 Dec 03:05:00", 100, "pwd protected session (MD5)") +
         Line("23 Dec 03:05:01", 200, "done (from 2:5020/21@fidonet, OK, S/R: 0/0 (0/0 bytes))") +
         Line("23 Dec 03:05:01", 100, "done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))");
}

// Both sessions are with the remote, protected and OK, so only the choice between them is tested.
// Process 100 read its TIME at 03:05:00, 600 s ahead; process 300 read its own at 03:10:00, 75 s
// ahead. The expected 6b2b3b88 is 03:10:00: the position of the TIME line decides, not that of the
// done line.
std::string LaterTimeLineWins() {
  // 300's TIME line comes after 100's, though 100 ends last.
  return Line("23 Dec 03:05:00", 100, "incoming session with 127.0.0.1") +
         Line("23 Dec 03:05:00", 100, "TIME Wed, 23 Dec 2026 03:15:00 +0000") +
         Line("23 Dec 03:05:00", 300, "call to 2:5020/2") +
         Line("23 Dec 03:10:00", 300, "outgoing session with 127.0.0.1:24555") +
         Line("23 Dec 03:10:00", 300, "TIME Wed, 23 Dec 2026 03:11:15 +0000") +
         Line("23 Dec 03:10:00", 100, "addr: 2:5020/2@fidonet") +
         Line("23 Dec 03:10:00", 300, "addr: 2:5020/2@fidonet") +
         Line("23 Dec 03:10:00", 100, "pwd protected session (plain text)") +
         Line("23 Dec 03:10:00", 300, "pwd protected session (MD5)") +
         Line("23 Dec 03:10:01", 300, "done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))") +
         Line("23 Dec 03:10:02", 100, "done (from 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))");
}

// The second call line drops what process 100 had gathered, a TIME 600 s ahead and a password. The
// done line that follows names the remote and says OK, but must not bring them back. Alone this
// log ends with 3; after a good call the earlier reading of 75 s stays in use.
std::string SupersededByItsOwnProcess() {
  // 100 never logs its done line before starting its next call.
  return Line("23 Dec 03:10:00", 100, "call to 2:5020/2@fidonet") +
         Line("23 Dec 03:10:00", 100, "outgoing session with 127.0.0.1:24555") +
         Line("23 Dec 03:10:00", 100, "TIME Wed, 23 Dec 2026 03:20:00 +0000") +
         Line("23 Dec 03:10:00", 100, "addr: 2:5020/2@fidonet") +
         Line("23 Dec 03:10:00", 100, "pwd protected session (MD5)") +
         Line("23 Dec 03:12:00", 100, "call to 2:5020/3@fidonet") +
         Line("23 Dec 03:12:01", 100, "done (to 2:5020/2@fidonet, OK, S/R: 0/0 (0/0 bytes))");
}

// There is no call line to name the caller: the address is first met on the addr: line, after
// TIME. The scan thus has to keep the TIME until it knows whose it is. Without the password line
// the session stays complete and OK but may not set the clock.
std::string Incoming(const std::string& when, int pid, const std::string& address, const std::string& time,
                     bool passwordProtected = true) {
  return "\n" + Line(when, pid, "incoming session with 127.0.0.1") + Line(when, pid, "TIME " + time) +
         Line(when, pid, "addr: " + address) +
         (passwordProtected ? Line(when, pid, "pwd protected session (MD5)") : "") +
         Line(when, pid, "done (from " + address + ", OK, S/R: 0/0 (0/0 bytes))");
}

// A call that never connected, as binkd logs it: no done line follows.
std::string RefusedCall(const std::string& when, int pid) {
  // The session is left open, with neither TIME nor done line, so that a later session under the
  // same process id can show whether anything of this call sticks to it. The date in the holding
  // line is fixed, whatever `when` says.
  return "\n" + Line(when, pid, "call to 2:5020/2@fidonet") +
         Line(when, pid, "trying 127.0.0.1 [127.0.0.1]:24555...") + "? " + when + " [" + std::to_string(pid) +
         "] connection to 2:5020/2@fidonet failed: Connection refused\n" +
         Line(when, pid, "holding 2:5020/2@fidonet (2026/12/23 03:05:00)");
}

// Which session may give the reading. Where a good call is followed by one that must not count,
// the later one carries a TIME far from 75 s, so a wrong choice would show in the clock: in
// ReusedProcessId 03:30:00 against 03:10:00 would be 1200 s. Status 3 means that a session with
// the remote was found but none was usable; OpenAtTheEnd shows that a session counts as found even
// before its done line.
INSTANTIATE_TEST_SUITE_P(
    Sessions, Binkd,
    testing::Values(
        BinkdCase{"OneCall", {kRemote, "/b"}, Call({}), 8, kAhead75, 75},
        // No DOS text file: code 26 is a byte like any other, in both ways.
        BinkdCase{"EndOfFileMarkIsAByte",
                  {kRemote, "/b"},
                  "+ 23 Dec 03:00:00 [99] SYS Evil\x1a BBS\n" + Call({}),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"EndOfFileMarkIsAByteUnderD",
                  {kRemote, "/b", "/d"},
                  "+ 23 Dec 03:00:00 [99] SYS Evil\x1a BBS\n" + Call({}),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"IncomingNamedByAddrLine",
                  {kRemote, "/b"},
                  Incoming("23 Dec 03:05:00", 7, "2:5020/2@fidonet", "Wed, 23 Dec 2026 03:06:15 +0000"),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"Interleaved", {kRemote, "/b"}, Interleaved(), 8, kAhead75, 75},
        BinkdCase{"LaterTimeLineWins", {kRemote, "/b"}, LaterTimeLineWins(), 8, "6b2b3b88 / 6b2b3bd3", 75},
        BinkdCase{"ReusedProcessId",
                  {kRemote, "/b"},
                  Call({}) + Incoming("23 Dec 03:10:00", 100, "2:5020/9", "Wed, 23 Dec 2026 03:30:00 +0000"),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"SupersededSessionIgnored",
                  {kRemote, "/b"},
                  Call({}) + SupersededByItsOwnProcess(),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"SupersededOnly", {kRemote, "/b"}, SupersededByItsOwnProcess(), 3},
        BinkdCase{"OpenAtTheEnd",
                  {kRemote, "/b"},
                  Call({}).substr(0, Call({}).find("+ 23 Dec 03:05:00 [100] done")),
                  3},
        BinkdCase{"UnprotectedIgnored",
                  {kRemote, "/b"},
                  Call({}) + Call(With([](Session& s) {
                    // Later than the good call's 03:05:00, so this session would win if a password
                    // were not asked for.
                    s.when = "23 Dec 03:12:00";
                    s.password = "";
                    // 28 minutes after the prefix: taken by mistake, it would move the clock by
                    // 1680 s instead of 75.
                    s.time = "Wed, 23 Dec 2026 03:40:00 +0000";
                  })),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"FailedIgnored",
                  {kRemote, "/b"},
                  Call({}) + Call(With([](Session& s) {
                    // Later than the good call again; here the password line is present and the
                    // result alone rules the session out.
                    s.when = "23 Dec 03:12:00";
                    s.result = "failed";
                    // The same 1680 s as in the unprotected case, far enough from 75 for a wrong
                    // choice to show.
                    s.time = "Wed, 23 Dec 2026 03:40:00 +0000";
                  })),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"UnprotectedOnly", {kRemote, "/b"}, Call(With([](Session& s) { s.password = ""; })), 3},
        BinkdCase{"FailedOnly", {kRemote, "/b"}, Call(With([](Session& s) { s.result = "failed"; })), 3},
        BinkdCase{"NoTimeLine", {kRemote, "/b"}, Call(With([](Session& s) { s.time = ""; })), 3},
        // Anyone can call in and claim the remote's address without its password.
        BinkdCase{"UnprotectedCallerClaimingTheAddress",
                  {kRemote, "/b"},
                  Call({}) + Incoming("23 Dec 03:12:00", 300, "2:5020/2@fidonet",
                                      "Wed, 23 Dec 2026 05:00:00 +0000", false),
                  8,
                  kAhead75,
                  75},
        // The refused call's process id comes back for another node's session,
        // whose TIME, password and OK belong to that node alone.
        BinkdCase{"ReusedAfterRefusedCall",
                  {kRemote, "/b"},
                  RefusedCall("23 Dec 03:05:00", 100) +
                      Incoming("23 Dec 03:10:00", 100, "2:5020/9@fidonet", "Wed, 23 Dec 2026 03:30:00 +0000"),
                  3},
        BinkdCase{"CallAfterRefusedCall",
                  {kRemote, "/b"},
                  RefusedCall("23 Dec 03:01:00", 100) + Call({}),
                  8,
                  kAhead75,
                  75}),
    CaseName);

// An address must match as a whole: 2:5020/21, 2:5020/2.1, 12:5020/2 and 2:5020/2a all contain
// 2:5020/2 and still end with 4. A domain counts only when the search object has one, so 2:5020/2
// finds @fidorus while 2:5020/2@othernet does not find @fidonet. A point and its node are
// different remotes in both directions. The secondary object is tried beside the primary, and 4
// comes only when neither is found.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Binkd,
    testing::Values(BinkdCase{"OtherNodesOnly",
                              {kRemote, "/b"},
                              Call(With([](Session& s) { s.address = "2:5020/21@fidonet"; })) +
                                  Call(With([](Session& s) { s.address = "2:5020/2.1@fidonet"; })) +
                                  Call(With([](Session& s) { s.address = "12:5020/2@fidonet"; })) +
                                  Call(With([](Session& s) { s.address = "2:5020/2a"; })),
                              4},
                    BinkdCase{"WithoutDomain",
                              {kRemote, "/b"},
                              Call(With([](Session& s) { s.address = "2:5020/2"; })),
                              8,
                              kAhead75,
                              75},
                    BinkdCase{"AnyDomain",
                              {kRemote, "/b"},
                              Call(With([](Session& s) { s.address = "2:5020/2@fidorus"; })),
                              8,
                              kAhead75,
                              75},
                    BinkdCase{"ObjectWithDomain", {"2:5020/2@fidonet", "/b"}, Call({}), 8, kAhead75, 75},
                    BinkdCase{"PointObject",
                              {"2:5020/2.1", "/b"},
                              Call(With([](Session& s) { s.address = "2:5020/2@fidonet"; })) +
                                  Call(With([](Session& s) { s.address = "2:5020/2.1@fidonet"; })),
                              8,
                              kAhead75,
                              75},
                    BinkdCase{"PointObjectNotItsNode", {"2:5020/2.1", "/b"}, Call({}), 4},
                    BinkdCase{"ObjectWithOtherDomain", {"2:5020/2@othernet", "/b"}, Call({}), 4},
                    BinkdCase{"SecondaryObject", {"2:5020/9", "/b", "/o2:5020/2"}, Call({}), 8, kAhead75, 75},
                    BinkdCase{"SecondaryNotPresent", {"2:5020/9", "/b", "/o2:5020/7"}, Call({}), 4}),
    CaseName);

// `when` is our side, local time as the prefix has it; `time` is the remote's side, the TIME text
// with its own zone. The difference between the two is the expected change.
Session Remote(const std::string& when, const std::string& time) {
  Session s;
  s.when = when;
  s.time = time;
  return s;
}

// How the two times are brought to UTC. 06:06:15 +0300 and 22:36:15 -0430 of the day before are
// both 03:06:15 UTC, so the change stays 75. TZ applies to the prefix: JST-9 is nine hours east,
// and 12:05:00 there is 03:05:00 UTC. A TIME without a usable zone gives no reading, but an
// earlier good one is still taken. In the repeated hour the remote's time picks the pass: 6add4d88
// and 6add5b98 are 3600 s apart.
INSTANTIATE_TEST_SUITE_P(
    Clocks, Binkd,
    testing::Values(
        BinkdCase{"RemoteBehind",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 03:06:15", "Wed, 23 Dec 2026 03:05:00 +0000")),
                  8,
                  "6b2b3aa7 / 6b2b3a5c",
                  -75},
        BinkdCase{"EastOfUtc",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 03:05:00", "Wed, 23 Dec 2026 06:06:15 +0300")),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"WestOfUtcTheDayBefore",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 03:05:00", "Tue, 22 Dec 2026 22:36:15 -0430")),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"NamedUtc",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 03:05:00", "Wed, 23 Dec 2026 03:06:15 UTC")),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"Gmt",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 03:05:00", "Wed, 23 Dec 2026 03:06:15 GMT")),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"Ut",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 03:05:00", "Wed, 23 Dec 2026 03:06:15 UT")),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"ZuluWithoutWeekday",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 03:05:00", "23 Dec 2026 03:06:15 Z")),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"PaddedDay",
                  {kRemote, "/b"},
                  Call(Remote("03 Dec 03:05:00", "Thu,  3 Dec 2026 03:06:15 +0000")),
                  8,
                  "6b10dc5c / 6b10dca7",
                  75},
        BinkdCase{
            "MissingZone", {kRemote, "/b"}, Call(Remote("23 Dec 03:05:00", "Wed, 23 Dec 2026 03:06:15")), 3},
        BinkdCase{
            "ZoneName", {kRemote, "/b"}, Call(Remote("23 Dec 03:05:00", "Wed, 23 Dec 2026 06:06:15 MSK")), 3},
        BinkdCase{
            "AsctimeText", {kRemote, "/b"}, Call(Remote("23 Dec 03:05:00", "Wed Dec 23 03:06:15 2026")), 3},
        BinkdCase{"ZoneUnusableSoEarlierReading",
                  {kRemote, "/b"},
                  Call({}) + Call(Remote("23 Dec 03:12:00", "Wed, 23 Dec 2026 03:40:00 MSK")),
                  8,
                  kAhead75,
                  75},
        BinkdCase{"OurZone",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 12:05:00", "Wed, 23 Dec 2026 03:06:15 +0000")),
                  8,
                  kAhead75,
                  75,
                  "JST-9"},
        // Our prefix's year is ours: a remote a year ahead reads as a year ahead.
        BinkdCase{"RemoteAYearAhead",
                  {kRemote, "/b"},
                  Call(Remote("23 Dec 03:05:00", "Thu, 23 Dec 2027 03:06:15 +0000")),
                  8,
                  "6b2b3a5c / 6d0c6e27",
                  31536075},
        // Read on New Year's Day: binkd's year is ours, whatever the remote's.
        BinkdCase{"OursIntoTheNewYear",
                  {kRemote, "/b"},
                  Call(Remote("01 Jan 00:00:30", "Thu, 31 Dec 2026 23:59:50 +0000")),
                  8,
                  "6b36ec9e / 6b36ec76",
                  -40,
                  "UTC0",
                  {},
                  kNewYearsDay},
        BinkdCase{"RemoteIntoTheNewYear",
                  {kRemote, "/b"},
                  Call(Remote("31 Dec 23:58:50", "Fri, 01 Jan 2027 00:00:05 +0000")),
                  8,
                  "6b36ec3a / 6b36ec85",
                  75,
                  "UTC0",
                  {},
                  kNewYearsDay},
        // 02:30 comes twice in this zone on 25 Oct 2026: 00:30 and 01:30 UTC.
        BinkdCase{"RepeatedHourFirst",
                  {kRemote, "/b"},
                  Call(Remote("25 Oct 02:30:00", "Sun, 25 Oct 2026 02:31:15 +0200")),
                  8,
                  "6add4d88 / 6add4dd3",
                  75,
                  "CET-1CEST,M3.5.0,M10.5.0/3"},
        BinkdCase{"RepeatedHourSecond",
                  {kRemote, "/b"},
                  Call(Remote("25 Oct 02:30:00", "Sun, 25 Oct 2026 02:31:15 +0100")),
                  8,
                  "6add5b98 / 6add5be3",
                  75,
                  "CET-1CEST,M3.5.0,M10.5.0/3"}),
    CaseName);

// Offsets are added to the 75 s: /a10 makes 85 and /s100 makes -25. The stored 1797995175 is the
// remote's time of this same reading, so NothingNew ends with 5; with /a1 the reading becomes
// 1797995176, newer than the stored one, and the clock moves by 76.
INSTANTIATE_TEST_SUITE_P(
    Switches, Binkd,
    testing::Values(
        // The offsets apply to them; the exchange text stays as read.
        BinkdCase{"AddOffset", {kRemote, "/b", "/a10"}, Call({}), 8, kAhead75, 85},
        BinkdCase{"SubtractOffset", {kRemote, "/s100", "/b"}, Call({}), 8, kAhead75, -25},
        BinkdCase{
            "LogNamed", {kRemote, "node.log", "/b"}, "", 8, kAhead75, 75, "UTC0", {{"node.log", Call({})}}},
        BinkdCase{"CopiedByProgram", {kRemote, "/b", "/d"}, WithCrLf(Call({})), 8, kAhead75, 75},
        BinkdCase{
            "NothingNew", {kRemote, "/b"}, Call({}), 5, "", 0, "UTC0", {{"lastclok.fil", "1797995175"}}},
        BinkdCase{"NewAfterAnOffset",
                  {kRemote, "/b", "/a1"},
                  Call({}),
                  8,
                  kAhead75,
                  76,
                  "UTC0",
                  {{"lastclok.fil", "1797995175"}}}),
    CaseName);

// Fixes the whole output and the whole activity log of a run that sets the clock, character for
// character. A changed word or blank in any message on this path fails here.
TEST(BinkdReport, ClockSetWithActivityLog) {
  // The primary object is absent from the log, so the match has to come through the secondary one,
  // and the records must name it.
  Invocation run{{"2:5020/9", "/b", "/o2:5020/2", "/L"}};
  run.files["binkd.log"] = Call({});
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 8);
  // The figures follow from one another: 1797995175 less 1797995100 is 75, added to 1797996753 it
  // gives 1797996828, and the check a second later reads 1797996829. The closing time 03:33:49 is
  // 76 s after 03:32:33.
  EXPECT_EQ(o.out, kBanner +
                       "Dec 23 03:32:33 2026\n"
                       "\nSeconds elapsed since 0 GMT = 1797996753\n"
                       "\nLast Merol: 6b2b3a5c / 6b2b3aa7\n"
                       "\nSeconds since 1970 <ours> = 1797995100 (6b2b3a5c)"
                       "\nSeconds since 1970 <them> = 1797995175 (6b2b3aa7)\n"
                       "\nDifference from remote's clock = 75 seconds (more)\n"
                       "\nSetting clock .. "
                       "\nNewtime = 1797996828\n"
                       "Verifying 1797996829\n"
                       "Dec 23 03:33:49 2026\n");
  // The plural of objects follows the /o switch and that of time follows the count, hence objects
  // with 1 time.
  EXPECT_EQ(o.Log(),
            "\nMerol 0.C - Dec 23 03:32:33 2026\n"
            "# Look in  - binkd.log\n"
            "# Look for - 2:5020/9\n"
            "& Look for - 2:5020/2\n"
            "+ Search objects found 1 time\n"
            "+ Timeset on 2:5020/2\n"
            "# Merol: (6b2b3a5c / 6b2b3aa7)\n"
            "+ Add 75 seconds to 1797996753\n"
            "# Checking Clock -  1797996829\n"
            "# ElvlXit status (8)\n"
            "^ End Merol Dec 23 03:33:49 2026\n");
  // What is stored is the remote's time from the reading, not the new clock value 1797996828. The
  // next run compares its reading with this number.
  EXPECT_EQ(o.File("lastclok.fil"), "1797995175");
}

// One session that matches both objects is counted once, and the primary object gets the credit.
TEST(BinkdReport, BothAddressesInOneSessionTimesetOnThePrimary) {
  Invocation run{{"2:5020/2", "/b", "/o2:5020/3", "/L"}};
  Session s;
  run.files["binkd.log"] = Call(s);
  // The secondary's addr: line goes in ahead of the primary's, so the order of the addr: lines
  // alone would favour the secondary. The call line has already named the primary by then.
  run.files["binkd.log"].insert(run.files["binkd.log"].find("+ 23 Dec 03:05:00 [100] addr:"),
                                Line(s.when, s.pid, "addr: 2:5020/3@fidonet"));
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 8);
  EXPECT_NE(o.Log().find("+ Search objects found 1 time\n+ Timeset on 2:5020/2\n"), std::string::npos)
      << o.Log();
}

TEST(BinkdReport, NoSessionCountsTheLinesRead) {
  // An address that only starts like the primary object, so the log has a complete session and
  // still none with the remote.
  std::string log = Call(With([](Session& s) { s.address = "2:5020/21"; }));
  Invocation run{{kRemote, "/b", "/o2:5020/22", "/L"}};
  run.files["binkd.log"] = log;
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 4);
  // Both objects are reported, primary first. The 12 is the number of lines that Call writes, its
  // empty first line included.
  EXPECT_EQ(o.out, kBanner +
                       "Couldn't find 2:5020/2\nCouldn't find 2:5020/22\n"
                       "In searching through 12 lines of binkd.log (4)\n");
  // The code (4) stands once, on the last failure record; with a secondary object the primary's
  // record goes without it.
  EXPECT_EQ(o.Log(),
            "\nMerol 0.C - Dec 23 03:32:33 2026\n"
            "# Look in  - binkd.log\n"
            "# Look for - 2:5020/2\n"
            "& Look for - 2:5020/22\n"
            "! Search failed on 2:5020/2\n"
            "! Search failed on 2:5020/22 (4)\n"
            "^ End Merol Dec 23 03:32:33 2026\n");
  // Nothing else may be left in the directory: the working copy is gone, and a run that set no
  // clock has written no lastclok.fil.
  EXPECT_EQ(o.entries, (std::vector<std::string>{"MEROL.LOG", "binkd.log"}));
}

// Whether the run sets the clock (8), finds a session and no reading (3), or
// no session (4): nothing of /e, /x, /* and /@ shows under /b.
TEST(BinkdReport, DosSearchSwitchesChangeNothing) {
  // The log for 4 is the first character of a call, its empty line, so it holds no session at all.
  const std::vector<std::pair<int, std::string>> logs = {
      {8, Call({})}, {3, Call(With([](Session& s) { s.password = ""; }))}, {4, Call({}).substr(0, 1)}};
  for (const auto& [status, log] : logs) {
    Invocation plain{{kRemote, "/b", "/L"}};
    plain.files["binkd.log"] = log;
    Invocation dos = plain;
    // The values are words that occur in binkd's own lines, such as VER, addr: and TIME, so a
    // switch that still had an effect would find something to act on. They stand on both sides of
    // /b to show that the order of the arguments does not matter.
    dos.args = {kRemote, "/eVER", "/b", "/xaddr:", "/*TIME", "/@:", "/L"};
    // The plain run is the yardstick: output, messages, log and clock are compared with it rather
    // than with fixed texts. The status is checked against the table as well, or two runs failing
    // alike would pass.
    Outcome expected = RunMerol(plain), o = RunMerol(dos);
    EXPECT_EQ(o.status, status);
    EXPECT_EQ(o.out, expected.out);
    EXPECT_EQ(o.err, expected.err);
    EXPECT_EQ(o.Log(), expected.Log());
    EXPECT_EQ(o.clock, expected.clock);
  }
}

// However many addresses a session names before the remote's, it counts.
TEST(BinkdReport, ManyAkasBeforeTheRemote) {
  // Puts 300 addresses of other nodes ahead of the remote's own line. A scan that kept only a
  // fixed number of them would lose the remote.
  Session s;
  std::string akas;
  for (int node = 1; node <= 300; ++node)
    akas += Line(s.when, s.pid, "addr: 2:5021/" + std::to_string(node) + "@fidonet");
  std::string log = Call(s);
  log.insert(log.find("+ 23 Dec 03:05:00 [100] addr:"), akas);
  // Only the addr: line after them names the remote.
  for (const std::string line : {"call to ", "done (to "}) {
    // `at` is the start of the address, just past the words searched for. The @ in the search text
    // makes sure the full node number was met.
    size_t at = log.find(line + std::string("2:5020/2@")) + line.size();
    // Both addresses are 8 characters long, so the domain after them stays in place. Left as they
    // were, the call and done lines would name the remote themselves and the addr: line would not
    // be put to the test.
    log.replace(at, 8, "2:5021/1");
  }
  Outcome o = RunMerol({{kRemote, "/b"}, {{"binkd.log", log}}});
  EXPECT_EQ(o.status, 8) << o.out;
  EXPECT_EQ(o.clock, kClock + 75 + 1);
}

// The session is protected and OK, but its TIME has no zone and cannot be placed in UTC. This is
// status 3, not 4: the session was found.
TEST(BinkdReport, NoUsableReading) {
  Invocation run{{kRemote, "/b"}};
  run.files["binkd.log"] = Call(Remote("23 Dec 03:05:00", "Wed, 23 Dec 2026 03:06:15"));
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out, kBanner + "No Merol: <hextime> / <hextime> for 2:5020/2 in binkd.log (3)\n");
}

TEST(BinkdReport, NothingNew) {
  Invocation run{{kRemote, "/b"}};
  run.files["binkd.log"] = Call({});
  // The number is 6b2b3aa7, the remote's time of the very reading in the log. An equal time is not
  // newer, so the run ends with 5.
  run.files["lastclok.fil"] = "1797995175";
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 5);
  EXPECT_EQ(o.out, kBanner + "No updateable session with 2:5020/2\nLast Merol: (6b2b3aa7) update.. (5)\n");
}

// The second run over the same log finds what the first one applied.
TEST(BinkdReport, SecondRunFindsNothingNew) {
  // Unlike NothingNew, this takes lastclok.fil from a real run, so it also proves that what one
  // run writes the next one understands.
  Invocation run{{kRemote, "/b"}};
  run.files["binkd.log"] = Call({});
  Outcome first = RunMerol(run);
  // Has to be an ASSERT: if the first run set nothing, there is neither a stored time nor a moved
  // clock to go on with.
  ASSERT_EQ(first.status, 8) << first.out;
  // Each run gets its files from its Invocation, so the state of the first run has to be handed
  // over explicitly.
  Invocation again{{kRemote, "/b"}, {{"binkd.log", Call({})}, {"lastclok.fil", first.File("lastclok.fil")}}};
  // Starts the second run where the first one left the clock. The log still says 75 s ahead, and
  // applying that again would move the clock a second time.
  again.clock = *first.clock;
  Outcome second = RunMerol(again);
  EXPECT_EQ(second.status, 5) << second.out;
  EXPECT_EQ(second.clock, first.clock);
  EXPECT_EQ(second.out,
            kBanner + "No updateable session with 2:5020/2\nLast Merol: (6b2b3aa7) update.. (5)\n");
}

TEST(BinkdReport, MissingBinkdLogIsNamed) {
  // The DOS names are not looked for under /b.
  Invocation run{{kRemote, "/b", "/L"}};
  // This log holds a session with the remote and an exchange line, so falling back to it would
  // give another status than 2.
  run.files["binkley.log"] =
      " 23 Dec 03:05:33 BINK Session with 2:5020/2\n 23 Dec 03:05:33 BINK  Merol: 1 / 2\n";
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, kBanner + "Can't open binkd.log.. (2)\n");
  // The opening records are absent: the open failure comes straight after the heading, before
  // anything is said about the search.
  EXPECT_EQ(o.Log(),
            "\nMerol 0.C - Dec 23 03:32:33 2026\n"
            "! Open failed on binkd.log (2)\n"
            "^ End Merol Dec 23 03:32:33 2026\n");
}

TEST(BinkdReport, WithoutTheSwitchTheDosSearchReadsTheLog) {
  // binkd's lines name the remote but hold no exchange line.
  Invocation run{{kRemote, "binkd.log"}};
  // The DOS search finds the remote's address in these lines, which makes the ending 3 and not 4.
  // The hint to add /b would go to stderr, which is not compared here.
  run.files["binkd.log"] = Call({});
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.out, kBanner + "No Merol: <hextime> / <hextime> for 2:5020/2 in binkd.log (3)\n");
}

// The remote's TIME text as the mailers of the network send it: binkd's own,
// the mail forms with zone names and two-digit years, JavaScript's
// Date.toString. Ours is 09:27:18 UTC in the prefix, the remote 75 s ahead.
struct TimeTextCase {
  const char* name;
  std::string time;
  // This field chooses the branch of the test: with a text the run must end with 3 and give
  // exactly this reason, without one it must set the clock.
  std::string refusal;                   // why the text is not used; empty: it sets the clock
  std::string when = "23 Dec 09:27:18";  // ours, in the line prefix
  // Goes with the default prefix and clock: 6b2b93f6 is 1798018038, and 6b2b9441 is 75 more. A
  // case that changes `when` has to change this and the clock too.
  std::string exchange = "6b2b93f6 / 6b2b9441";
  int64_t clock = 1798018038;  // 2026-12-23 09:27:18 UTC
  // A POSIX text such as CET-1CEST,M3.5.0,M10.5.0/3 carries its own rules, while a name such as
  // Europe/Berlin needs the system's time zone data. A case with a name depends on that data being
  // installed.
  std::string tz = "UTC0";
};

void PrintTo(const TimeTextCase& c, std::ostream* os) { *os << c.name; }

std::string TimeTextName(const testing::TestParamInfo<TimeTextCase>& info) { return info.param.name; }

class BinkdTimeText : public testing::TestWithParam<TimeTextCase> {};

// Unlike the Binkd fixture, this one also checks stderr: the exact reason when TIME is refused,
// and silence when it is used.
TEST_P(BinkdTimeText, Reading) {
  const TimeTextCase& c = GetParam();
  Session s;
  s.when = c.when;
  s.time = c.time;
  Invocation run{{kRemote, "/b"}};
  run.files["binkd.log"] = Call(s);
  run.clock = c.clock;
  run.tz = c.tz;
  Outcome o = RunMerol(run);
  if (!c.refusal.empty()) {
    EXPECT_EQ(o.status, 3) << o.out;
    // A refused TIME must not move the clock, not even by the part of the text that could be read.
    EXPECT_EQ(o.clock, c.clock);
    EXPECT_EQ(o.out, kBanner + "No Merol: <hextime> / <hextime> for 2:5020/2 in binkd.log (3)\n");
    // Compared in full, so a second warning or a different reason fails as well. The name is the
    // search object, without the domain that the log gives.
    EXPECT_EQ(o.err, "merol: TIME from 2:5020/2 not used: " + c.refusal + "\n");
    return;
  }
  EXPECT_EQ(o.status, 8) << o.out;
  EXPECT_NE(o.out.find("\nLast Merol: " + c.exchange + "\n"), std::string::npos) << o.out;
  // The 75 is fixed here, so every accepted case has to choose its prefix and TIME 75 s apart;
  // only the way the time is written may differ.
  EXPECT_EQ(o.clock, c.clock + 75 + 1);
  EXPECT_EQ(o.err, "");
}

// A weekday that does not fit the date is accepted, and text in parentheses is skipped, even
// nested. EST turns 04:28:33 into 09:28:33 UTC, and pdt does the same for 02:28:33, in either
// letter case. CET as the zone itself is refused, but is harmless as a comment after GMT+0100.
// Second 60 counts as 59: 23:59:60 gives 6b36ec7f, one second before the new year, and with
// 23:58:44 that is 75 s.
INSTANTIATE_TEST_SUITE_P(
    TimeTexts, BinkdTimeText,
    testing::Values(
        TimeTextCase{"Binkd", "Wed, 23 Dec 2026 09:28:33 +0000", ""},
        TimeTextCase{"Rfc822", "Wed, 23 Dec 2026 09:28:33 GMT", ""},
        TimeTextCase{"JavaScript", "Wed Dec 23 2026 09:28:33 GMT+0000 (UTC)", ""},
        TimeTextCase{"JavaScriptCentralEurope", "Wed Dec 23 2026 10:28:33 GMT+0100 (CET)", ""},
        TimeTextCase{"JavaScriptWest", "Wed Dec 23 2026 04:28:33 GMT-0500 (Eastern Standard Time)", ""},
        TimeTextCase{"TwoDigitYear", "Wed, 23 Dec 26 09:28:33 +0000", ""},
        TimeTextCase{"ZoneName", "Wed, 23 Dec 2026 04:28:33 EST", ""},
        TimeTextCase{"ZoneNamePacificDaylight", "Wed, 23 Dec 2026 02:28:33 pdt", ""},
        TimeTextCase{"Comments", "(sent) Wed, 23 Dec 2026 09:28:33 +0000 (UTC (nested) \\) )", ""},
        TimeTextCase{"Tabs", "Wed,\t23\tDec\t2026\t09:28:33\t+0000", ""},
        TimeTextCase{"NoWeekday", "23 Dec 2026 09:28:33 +0000", ""},
        TimeTextCase{"WrongWeekday", "Mon, 23 Dec 2026 09:28:33 +0000", ""},
        TimeTextCase{"NoSeconds", "Wed, 23 Dec 2026 09:28 +0000", "", "23 Dec 09:26:45",
                     "6b2b93d5 / 6b2b9420", 1798018005},
        TimeTextCase{"LeapSecond", "Thu, 31 Dec 2026 23:59:60 +0000", "", "31 Dec 23:58:44",
                     "6b36ec34 / 6b36ec7f", 1798761524},
        TimeTextCase{"MinusZero", "Wed, 23 Dec 2026 09:28:33 -0000", "zone -0000 is unknown"},
        TimeTextCase{"MilitaryLetter", "Wed, 23 Dec 2026 09:28:33 A", "military zone is unreliable"},
        TimeTextCase{"UnknownZoneName", "Wed, 23 Dec 2026 10:28:33 CET", "zone name is unknown"},
        TimeTextCase{"JavaScriptWithoutOffset", "Wed Dec 23 2026 09:28:33 (UTC)", "zone is not GMT+hhmm"},
        TimeTextCase{"ThirtyFirstOfApril", "Thu, 31 Apr 2026 09:28:33 +0000", "date does not exist"},
        TimeTextCase{"TwentyNinthOfFebruary2027", "Mon, 29 Feb 2027 09:28:33 +0000", "date does not exist"},
        TimeTextCase{"Hour24", "Wed, 23 Dec 2026 24:28:33 +0000", "hour is out of range"},
        TimeTextCase{"Minute60", "Wed, 23 Dec 2026 09:60:33 +0000", "minute is out of range"},
        TimeTextCase{"Second61", "Wed, 23 Dec 2026 09:28:61 +0000", "second is out of range"},
        TimeTextCase{"YearBefore1900", "Wed, 23 Dec 1899 09:28:33 +0000", "year is before 1900"},
        TimeTextCase{"TrailingText", "Wed, 23 Dec 2026 09:28:33 +0000 extra", "text follows the zone"},
        TimeTextCase{"UnclosedComment", "Wed, 23 Dec 2026 09:28:33 +0000 (UTC", "comment is not closed"},
        TimeTextCase{"WeekdayWithoutComma", "Wed 23 Dec 2026 09:28:33 +0000", ""}),
    TimeTextName);

// The refusal for a prefix that our zone skips. In Berlin 01:59:59 is followed by 03:00:00 on 29
// Mar 2026, so 02:30:00 has no UTC time, while 01:58:44 and 03:00:00 on either side are accepted.
const std::string kGap = "our time of the line does not exist here (a daylight-saving gap)";
// Speaks of the line's date, which tells it apart from the refusal for a bad date in the remote's
// own TIME text. 29 Feb meets it under the clock of 2026 but not under that of 2028.
const std::string kNoDate = "the line's date does not exist";

// Our own time in the prefix: one that does not exist is no reading (no
// other year stands in for it); one that exists twice is the one nearer the
// remote's time.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, BinkdTimeText,
    testing::Values(
        // 02:00 to 03:00 is skipped in Berlin on 29 Mar 2026.
        TimeTextCase{"SpringForwardGap", "Sun, 29 Mar 2026 00:31:15 +0000", kGap, "29 Mar 02:30:00", "",
                     1774744275, "Europe/Berlin"},
        TimeTextCase{"SpringForwardGapPosixZone", "Sun, 29 Mar 2026 00:31:15 +0000", kGap, "29 Mar 02:30:00",
                     "", 1774744275, "CET-1CEST,M3.5.0,M10.5.0/3"},
        TimeTextCase{"BeforeTheGap", "Sun, 29 Mar 2026 00:59:59 +0000", "", "29 Mar 01:58:44",
                     "69c87944 / 69c8798f", 1774745924, "Europe/Berlin"},
        TimeTextCase{"AfterTheGap", "Sun, 29 Mar 2026 01:01:15 +0000", "", "29 Mar 03:00:00",
                     "69c87990 / 69c879db", 1774746000, "Europe/Berlin"},
        // 02:30 comes twice on 25 Oct 2026, at 00:30 and at 01:30 UTC.
        TimeTextCase{"AutumnFirst", "Sun, 25 Oct 2026 00:31:15 +0000", "", "25 Oct 02:30:00",
                     "6add4d88 / 6add4dd3", 1792888200, "Europe/Berlin"},
        TimeTextCase{"AutumnSecond", "Sun, 25 Oct 2026 01:31:15 +0000", "", "25 Oct 02:30:00",
                     "6add5b98 / 6add5be3", 1792891800, "Europe/Berlin"},
        // Moscow put its standard time back an hour on 26 Oct 2014: 01:30
        // came at 21:30 and at 22:30 UTC, neither of them daylight saving.
        TimeTextCase{"StandardTimeBackFirst", "Sun, 26 Oct 2014 01:31:15 +0400", "", "26 Oct 01:30:00",
                     "544c1658 / 544c16a3", 1414272600, "Europe/Moscow"},
        TimeTextCase{"StandardTimeBackSecond", "Sun, 26 Oct 2014 01:31:15 +0300", "", "26 Oct 01:30:00",
                     "544c2468 / 544c24b3", 1414276200, "Europe/Moscow"},
        TimeTextCase{"ThirtySecondOfDecember", "Thu, 31 Dec 2026 23:59:50 +0000", kNoDate, "32 Dec 00:00:30"},
        TimeTextCase{"ThirtiethOfFebruary", "Mon, 02 Mar 2026 00:00:05 +0000", kNoDate, "30 Feb 23:58:50"},
        TimeTextCase{"TwentyNinthOfFebruaryNotLeap", "Sun, 01 Mar 2026 00:00:05 +0000", kNoDate,
                     "29 Feb 23:58:50"},
        TimeTextCase{"TwentyNinthOfFebruaryLeap", "Wed, 01 Mar 2028 00:00:05 +0000", "", "29 Feb 23:58:50",
                     "6d6739ba / 6d673a05", 1835481530},
        TimeTextCase{"ZerothDay", "Wed, 23 Dec 2026 09:28:33 +0000", kNoDate, "00 Dec 09:27:18"},
        TimeTextCase{"Hour25", "Wed, 23 Dec 2026 09:28:33 +0000", "the line's time of day does not exist",
                     "23 Dec 25:27:18"}),
    TimeTextName);

// The sysop learns once a run why the latest session set nothing, and not
// under /q; a usable TIME after the refused one says nothing.
TEST(BinkdTimeText, NotUsedSaidOnceAndNotWhenQuiet) {
  Session refused;
  // Refused for its zone -0000, a different reason from the second session's, so the message shows
  // which of the two sessions it speaks of.
  refused.time = "Wed, 23 Dec 2026 03:06:15 -0000";
  Session second = refused;
  // Another process, so the second session does not supersede the first; both are complete and
  // stand on their own.
  second.pid = 101;
  second.when = "23 Dec 03:10:00";
  second.time = "Wed, 23 Dec 2026 03:11:15 CET";
  Outcome o = RunMerol({{kRemote, "/b"}, {{"binkd.log", Call(refused) + Call(second)}}});
  EXPECT_EQ(o.status, 3);
  // One line for two refusals, and it gives the later session's reason.
  EXPECT_EQ(o.err, "merol: TIME from 2:5020/2 not used: zone name is unknown\n");
  Outcome quiet = RunMerol({{kRemote, "/b", "/q"}, {{"binkd.log", Call(refused) + Call(second)}}});
  EXPECT_EQ(quiet.status, 3);
  // Joined so that one check covers both streams: under /q neither the refusal nor the ending text
  // may appear.
  EXPECT_EQ(quiet.out + quiet.err, "");
  Session usable = second;
  // The same session with a zone that can be used: 03:11:15 against a prefix of 03:10:00, again 75
  // s.
  usable.time = "Wed, 23 Dec 2026 03:11:15 +0000";
  // With /n a run that has a reading ends with 0 instead of 8. The usable session comes last here,
  // which clears the earlier refusal.
  Outcome later = RunMerol({{kRemote, "/b", "/n"}, {{"binkd.log", Call(refused) + Call(usable)}}});
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(later.err, "");
  // Refused after the usable one: the earlier reading is taken, and the
  // sysop told why the later one was not.
  Outcome earlier = RunMerol({{kRemote, "/b", "/n"}, {{"binkd.log", Call(usable) + Call(second)}}});
  // The status is 0 in both orders, so only stderr tells them apart: the reading comes from the
  // first session, the warning from the second.
  EXPECT_EQ(earlier.status, 0);
  EXPECT_EQ(earlier.err, "merol: TIME from 2:5020/2 not used: zone name is unknown\n");
}

}  // namespace
