// binkd logs that give no reading say why, on one line of standard error;
// and each sender's TIME is read as it means it: qico's +hhssss offset, and
// the senders whose zone is wrong refused unless it is +0000.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// A run that takes no reading must leave the clock at this value, and one that takes a reading
// must move it on from here. Run passes no start time to the harness, so the number has to agree
// with the clock RunMerol starts from.
constexpr int64_t kClock = 1797996753;  // 2026-12-23 03:32:33 UTC

// Builds one log line, such as "- 23 Dec 03:05:00 [100] connected". The stamp has neither year nor
// zone, and the pid in brackets is what marks lines as belonging to one session.
std::string Line(const std::string& when, int pid, const std::string& text) {
  return "- " + when + " [" + std::to_string(pid) + "] " + text + "\n";
}

// The defaults describe a session that does give a reading: stamped 03:05:00, with a TIME of
// 03:06:15 UTC, so the remote is 75 s ahead. A case changes just the fields it is about, and
// whatever then differs in the outcome comes from those.
struct Session {
  int pid = 100;
  std::string when = "23 Dec 03:05:00";
  // The log holds the address with its domain, while the arguments and the expected messages have
  // plain 2:5020/2, so every match also depends on the domain being set aside.
  std::string address = "2:5020/2@fidonet";
  std::string time = "Wed, 23 Dec 2026 03:06:15 +0000";  // 75 s ahead; empty: no TIME line
  std::string version = "binkd/1.1a-115/Linux binkp/1.1";
  bool passwordProtected = true;
  std::string result = "OK";
  bool connects = true;
};

// Writes a whole session as log text, with one stamp on all its lines, so the offset comes out the
// same whichever line TIME is compared with. The leading blank line lets calls be joined with +
// into a longer log.
std::string Call(const Session& s) {
  auto line = [&](const std::string& text) { return Line(s.when, s.pid, text); };
  std::string log = "\n" + line("call to " + s.address) + line("trying 127.0.0.1 [127.0.0.1]:24555...");
  // A refused call ends here with a "?" line: it has no TIME, no password line and no "done" line,
  // so the other fields of the Session have no effect.
  if (!s.connects)
    return log + "? " + s.when + " [" + std::to_string(s.pid) + "] connection to " + s.address +
           " failed: Connection refused\n";
  log += line("connected") + line("outgoing session with 127.0.0.1:24555") + line("SYS Remote");
  // TIME comes before VER, so the offset is met in the log before the name of the program that
  // sent it, on which its meaning depends.
  if (!s.time.empty()) log += line("TIME " + s.time);
  log += line("VER " + s.version) + line("addr: " + s.address);
  if (s.passwordProtected) log += line("pwd protected session (MD5)");
  return log + line("done (to " + s.address + ", " + s.result + ", S/R: 0/0 (0/0 bytes))");
}

// Takes a plain function pointer, so the lambdas passed in must capture nothing. Each call starts
// from fresh defaults, and no change leaks from one case into another.
Session With(void (*change)(Session&)) {
  Session s;
  change(s);
  return s;
}

// The tables fill these fields by position, so their order matters. Status 3 stands for no reading
// and 8 for a reading taken; Run makes further checks for these two only.
struct WhyCase {
  const char* name;
  std::vector<std::string> args;
  std::string log;
  int status;
  std::string err;
  // Where the arguments name no log, the program has to find this file by its own default: the
  // cases use binkd.log with /b and binkley.log without it.
  std::string logName = "binkd.log";
};

// GoogleTest finds this by argument type and prints the case name on a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const WhyCase& c, std::ostream* os) { *os << c.name; }

// Gives each test its case name in place of an index. Names must be unique within a suite and made
// of letters and digits.
std::string WhyName(const testing::TestParamInfo<WhyCase>& info) { return info.param.name; }

class BinkdWhy : public testing::TestWithParam<WhyCase> {};

TEST_P(BinkdWhy, Run) {
  const WhyCase& c = GetParam();
  Invocation run{c.args};
  run.files[c.logName] = c.log;
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, c.status) << o.out;
  // Compared whole, so a second reason, or any message where the case expects none, is a failure.
  EXPECT_EQ(o.err, c.err);
  if (c.status == 3) {
    // With /q both the banner and the "No Merol" line go, and standard output must be empty.
    // Without it the text names 2:5020/2 outright, so a case ending in 3 has to ask for that
    // remote.
    bool quiet = std::find(c.args.begin(), c.args.end(), "/q") != c.args.end();
    EXPECT_EQ(
        o.out,
        quiet ? "" : kBanner + "No Merol: <hextime> / <hextime> for 2:5020/2 in " + c.logName + " (3)\n");
    EXPECT_EQ(o.clock, kClock);
  }
  if (c.status == 8) {
    // 6b2b3a5c is 1797995100, or 03:05:00 UTC, and 6b2b3aa7 is 75 more, or 03:06:15. Every case
    // that ends in 8 must therefore come down to this same pair, however its sender writes the
    // zone.
    EXPECT_NE(o.out.find("\nLast Merol: 6b2b3a5c / 6b2b3aa7\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.clock, kClock + 75 + 1);
  }
}

// Must stay above the strings built from it, since these are initialised in the order they are
// declared.
const std::string kWhy = "merol: no reading from 2:5020/2: ";
const std::string kNoTimeLine =
    kWhy + "no TIME line in the session (binkd logs TIME at loglevel 3 or more)\n";
const std::string kNotProtected = kWhy + "the session was not password protected\n";
const std::string kNotOk = kWhy + "the session did not end OK\n";
// Worded apart from kWhy because it can also appear when a reading was taken: ArgusAfterAReading
// expects it together with status 8.
const std::string kWrongZone = "merol: TIME from 2:5020/2 not used: Argus sends its TIME with a wrong zone\n";

INSTANTIATE_TEST_SUITE_P(
    Reasons, BinkdWhy,
    testing::Values(
        WhyCase{
            "LogLevelTwo", {"2:5020/2", "/b"}, Call(With([](Session& s) { s.time = ""; })), 3, kNoTimeLine},
        WhyCase{"NotPasswordProtected",
                {"2:5020/2", "/b"},
                Call(With([](Session& s) { s.passwordProtected = false; })),
                3,
                kNotProtected},
        WhyCase{"Failed", {"2:5020/2", "/b"}, Call(With([](Session& s) { s.result = "failed"; })), 3, kNotOk},
        // A session that failed and was not protected says the first.
        WhyCase{"FailedUnprotected",
                {"2:5020/2", "/b"},
                Call(With([](Session& s) {
                  s.result = "failed";
                  s.passwordProtected = false;
                })),
                3,
                kNotOk},
        WhyCase{"NeverConnected",
                {"2:5020/2", "/b"},
                Call(With([](Session& s) { s.connects = false; })),
                3,
                kWhy + "no session with 2:5020/2 in binkd.log\n"},
        WhyCase{"NeverConnectedNamedLog",
                {"2:5020/2", "fido.log", "/b"},
                Call(With([](Session& s) { s.connects = false; })),
                3,
                kWhy + "no session with 2:5020/2 in fido.log\n",
                "fido.log"},
        // The latest session with the remote is the one told of, once.
        WhyCase{"LatestSessionTells",
                {"2:5020/2", "/b"},
                Call(With([](Session& s) { s.time = ""; })) + Call(With([](Session& s) {
                  // Both sessions keep the 03:05:00 stamp, so the time cannot tell them apart;
                  // this one is the later by its place in the log.
                  s.pid = 200;
                  s.passwordProtected = false;
                })),
                3,
                kNotProtected},
        WhyCase{"Quiet", {"2:5020/2", "/q", "/b"}, Call(With([](Session& s) { s.time = ""; })), 3, ""},
        // An earlier reading is taken, and nothing is said of the later session.
        WhyCase{"EarlierReadingTaken",
                {"2:5020/2", "/b"},
                Call({}) + Call(With([](Session& s) {
                  s.pid = 200;
                  // The TIME stays 03:06:15, so this session would give -225 s if it were used,
                  // and the "Last Merol" check would fail.
                  s.when = "23 Dec 03:10:00";
                  s.result = "failed";
                })),
                8,
                ""},
        WhyCase{"WithoutTheSwitch",
                {"2:5020/2"},
                Call({}),
                3,
                "merol: this looks like a binkd log: add /b\n",
                "binkley.log"},
        WhyCase{"WithoutTheSwitchNamed",
                {"2:5020/2", "binkd.log"},
                Call({}),
                3,
                "merol: this looks like a binkd log: add /b\n"},
        WhyCase{"WithoutTheSwitchQuiet", {"2:5020/2", "binkd.log", "/q"}, Call({}), 3, ""},
        // A DOS log without an exchange line is no binkd log.
        WhyCase{"DosLogWithoutExchange",
                {"2:5020/2"},
                " 23 Dec 03:05:33 BINK Session with 2:5020/2\n 23 Dec 03:05:40 BINK End of session\n",
                3,
                "",
                "binkley.log"}),
    WhyName);

// Takes its values as parameters, which With cannot do. For a case ending in 8 the time must equal
// 03:06:15 UTC: 08:36:15 +051800 is 5 hours and 1800 seconds east, and gives just that.
Session Sender(const std::string& version, const std::string& time) {
  Session s;
  s.version = version;
  s.time = time;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Senders, BinkdWhy,
    testing::Values(
        // qico: +05:30 written +051800.
        WhyCase{"QicoMinutesAsSeconds",
                {"2:5020/2", "/b"},
                Call(Sender("qico/0.59.1/Linux binkp/1.1", "Wed, 23 Dec 2026 08:36:15 +051800")),
                8,
                ""},
        WhyCase{"QicoWestMinutesAsSeconds",
                {"2:5020/2", "/b"},
                Call(Sender("qico/0.59.1/Linux binkp/1.1", "Tue, 22 Dec 2026 23:36:15 -031800")),
                8,
                ""},
        // Argus sends 03:06:15 UTC labelled +0100: read as it stands, it would be an hour behind.
        WhyCase{"ArgusWrongZone",
                {"2:5020/2", "/b"},
                Call(Sender("Argus/3.210 binkp/1.0", "Wed, 23 Dec 2026 03:06:15 +0100")),
                3,
                kWrongZone},
        WhyCase{"ArgusUpperCase",
                {"2:5020/2", "/b"},
                Call(Sender("ARGUS/3.210 binkp/1.0", "Wed, 23 Dec 2026 03:06:15 +0100")),
                3,
                kWrongZone},
        WhyCase{"TaurusLowerCase",
                {"2:5020/2", "/b"},
                Call(Sender("taurus/1.0 binkp/1.1", "Wed, 23 Dec 2026 03:06:15 -0500")),
                3,
                "merol: TIME from 2:5020/2 not used: Taurus sends its TIME with a wrong zone\n"},
        WhyCase{"ArgusAtZeroOffset",
                {"2:5020/2", "/b"},
                Call(Sender("Argus/3.210 binkp/1.0", "Wed, 23 Dec 2026 03:06:15 +0000")),
                8,
                ""},
        WhyCase{"ArgusNamedGmt",
                {"2:5020/2", "/b"},
                Call(Sender("Argus/3.210 binkp/1.0", "Wed, 23 Dec 2026 03:06:15 GMT")),
                8,
                ""},
        // Radius sends its local clock with its offset: read as it stands.
        WhyCase{"RadiusLocal",
                {"2:5020/2", "/b"},
                Call(Sender("Radius/4.010 binkp/1.0", "Wed, 23 Dec 2026 04:06:15 +0100")),
                8,
                ""},
        // Only the name before the version counts.
        WhyCase{"ArgusInALongerName",
                {"2:5020/2", "/b"},
                Call(Sender("ArgusNet/1.0 binkp/1.0", "Wed, 23 Dec 2026 04:06:15 +0100")),
                8,
                ""},
        // The wrong-zone session is the latest: the earlier reading is taken, and it is told.
        WhyCase{"ArgusAfterAReading",
                {"2:5020/2", "/b"},
                Call({}) + Call(With([](Session& s) {
                  s.pid = 200;
                  // Taken without its zone, 03:11:15 would also be 75 s ahead of this stamp. The
                  // offset alone would not show which session was used, but the hex times in "Last
                  // Merol" do.
                  s.when = "23 Dec 03:10:00";
                  s.version = "Argus/3.210 binkp/1.0";
                  s.time = "Wed, 23 Dec 2026 03:11:15 +0300";
                })),
                8,
                kWrongZone}),
    WhyName);

// The links report names each remote without a reading with its reason.
TEST(BinkdWhyLinks, EachRemoteWithItsReason) {
  // The address and pid are set after the change, so they hold whatever the lambda does. Each
  // remote gets its own pid to keep the sessions apart.
  auto at = [](const std::string& address, int pid, void (*change)(Session&)) {
    Session s = With(change);
    s.address = address;
    s.pid = pid;
    return Call(s);
  };
  // One remote with a reading, then five that each lack one for a different reason.
  std::string log =
      Call({}) + at("2:5020/3@fidonet", 101, [](Session& s) { s.time = ""; }) +
      at("2:5020/4@fidonet", 102, [](Session& s) { s.connects = false; }) +
      at("2:5020/5@fidonet", 103,
         [](Session& s) {
           s.version = "Argus/3.210 binkp/1.0";
           s.time = "Wed, 23 Dec 2026 03:06:15 +0100";
         }) +
      at("2:5020/6@fidonet", 104, [](Session& s) { s.time = "Wed, 23 Dec 2026 03:06:15 -0000"; }) +
      at("2:5020/7@fidonet", 105, [](Session& s) { s.passwordProtected = false; });
  Invocation run{{"--links", "fido.log", "/b"}};
  run.files["fido.log"] = log;
  Outcome o = RunMerol(run);
  // Remotes without a reading do not make the report fail.
  EXPECT_EQ(o.status, 0) << o.err;
  size_t list = o.out.find("sessions without a reading:");
  // Stops the test here if the heading is missing, since substr would throw on npos.
  ASSERT_NE(list, std::string::npos) << o.out;
  // Compares everything from the heading to the end of the output, column spacing included; what
  // comes before it is not checked. With one link read and three needed, the report has to end in
  // "no consensus".
  EXPECT_EQ(o.out.substr(list),
            "sessions without a reading: 2:5020/3, 2:5020/4, 2:5020/5, 2:5020/6, 2:5020/7\n"
            "  2:5020/3: no TIME line in the session (binkd logs TIME at loglevel 3 or more)\n"
            "  2:5020/4: no session with 2:5020/4 in fido.log\n"
            "  2:5020/5: TIME not used: Argus sends its TIME with a wrong zone\n"
            "  2:5020/6: TIME not used: zone -0000 is unknown\n"
            "  2:5020/7: the session was not password protected\n"
            "\n"
            // --consensus would leave each out for the same reason.
            "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n"
            "S link      last reading         offset  state\n"
            "  2:5020/2  2026-12-23 03:05:00     +75  no consensus\n"
            "? 2:5020/3  -                         -  no TIME line in the session (binkd logs TIME at "
            "loglevel 3 or "
            "more)\n"
            "? 2:5020/4  -                         -  no session with 2:5020/4 in fido.log\n"
            "? 2:5020/5  -                         -  TIME not used: Argus sends its TIME with a wrong zone\n"
            "? 2:5020/6  -                         -  TIME not used: zone -0000 is unknown\n"
            "? 2:5020/7  -                         -  the session was not password protected\n"
            "\n"
            "no consensus: not enough links: 1 read within 24 h, 3 needed\n");
  // In this mode the reasons belong to the report on standard output, and none is repeated on
  // standard error.
  EXPECT_EQ(o.err, "");
}

}  // namespace
