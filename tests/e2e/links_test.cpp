// merol --links: the report of every remote's clock, on DOS and binkd logs,
// its picture, its errorlevels and its command line; and that the report is
// a faithful preview, remote by remote, of what a run naming it would take.
// The harness checks every run too: nothing written but the picture, no
// working copy, the clock untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr int64_t kDec23 = 1797984000;  // 2026-12-23 00:00 UTC
constexpr int64_t kMinute = 60, kHour = 3600, kDay = 86400;

std::string Exchange(int64_t ours, int64_t offset) {
  return Hex(static_cast<uint32_t>(ours)) + " / " + Hex(static_cast<uint32_t>(ours + offset));
}

// A BinkleyTerm line; `when` is the prefix's "23 Dec 03:05:00".
std::string Bink(char mark, const std::string& when, const std::string& text) {
  return std::string(1, mark) + " " + when + " BINK " + text + "\n";
}

// An outgoing call with its exchange line, ours at `ours`.
std::string Call(const std::string& remote, const std::string& when, int64_t ours, int64_t offset,
                 const std::string& name = "Harbour Light BBS") {
  return Bink(':', when, "Dialing " + remote + " (555-0101)") + Bink('*', when, "Connected at 33600") +
         Bink('*', when, "Session with " + remote + " " + name) +
         Bink('*', when, " Merol: " + Exchange(ours, offset)) + Bink('*', when, "Sending mail packet 0000fa01.pkt") +
         Bink('*', when, "End of session with " + remote);
}

// An incoming call: " BINK Ring" ends whatever session ran before it.
std::string Incoming(const std::string& remote, const std::string& when, int64_t ours, int64_t offset) {
  return Bink('*', when, "Ring") + Bink('*', when, "Connected at 33600") +
         Bink('*', when, "Session with " + remote + " Quayside Point") +
         Bink('*', when, " Merol: " + Exchange(ours, offset)) + Bink('*', when, "End of session with " + remote);
}

// Four verdicts; 2:250/1 stands in 2:250/10 and in the point 2:250/1.3, so
// that a run naming it starts sessions on their lines too; 2:250/3 has a
// session without an exchange line.
const std::string kDosLog =
    Bink('+', "10 Dec 05:00:00", "Begin, BinkleyTerm for Linux") +
    Call("1:234/7", "10 Dec 05:00:01", kDec23 - 13 * kDay + 5 * kHour, 70, "Far Harbour") +
    Bink('+', "23 Dec 02:00:00", "Begin, BinkleyTerm for Linux") +
    Call("2:250/10", "23 Dec 02:00:01", kDec23 + 2 * kHour, 74, "Mill Pond") +
    Bink(':', "23 Dec 02:20:00", "Dialing 2:250/3 (555-0103)") +
    Bink('*', "23 Dec 02:20:31", "Session with 2:250/3 Quayside") +
    Bink('*', "23 Dec 02:20:40", "End of session with 2:250/3") +
    Incoming("2:251/4", "23 Dec 02:40:12", kDec23 + 2 * kHour + 40 * kMinute, 3675) +
    Call("2:250/5", "23 Dec 03:00:00", kDec23 + 3 * kHour, 77, "Dockside") +
    Call("2:250/1", "23 Dec 03:05:00", kDec23 + 3 * kHour + 5 * kMinute, 75) +
    Call("2:250/9", "23 Dec 03:10:00", kDec23 + 3 * kHour + 10 * kMinute, 46, "Pinewood Point") +
    Incoming("2:250/1.3", "23 Dec 03:11:00", kDec23 + 3 * kHour + 11 * kMinute, 76) +
    Call("2:250/1", "23 Dec 03:12:00", kDec23 + 3 * kHour + 12 * kMinute, 75) +
    Bink('+', "23 Dec 03:12:41", "End, BinkleyTerm for Linux");

const std::string kDosReport =
    "remote     readings  last reading      offset  median 7 d  verdict\n"
    "1:234/7           1  2026-12-10 05:00     +70           -  stale\n"
    "2:250/1           4  2026-12-23 03:12     +75         +75  agrees\n"
    "2:250/1.3         1  2026-12-23 03:11     +76         +76  agrees\n"
    "2:250/5           1  2026-12-23 03:00     +77         +77  agrees\n"
    "2:250/9           1  2026-12-23 03:10     +46         +46  disagrees by 29 s\n"
    "2:250/10          1  2026-12-23 02:00     +74         +74  agrees\n"
    "2:251/4           1  2026-12-23 02:40   +3675       +3675  off by 1 h\n"
    "\n"
    "consensus: +75 s, the median of the last offsets of 6 remotes read within 7 days of 2026-12-23 03:12\n"
    "best to name: 2:250/1 (4 readings within those 7 days)\n"
    "sessions without a reading: 2:250/3\n";

Outcome Links(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
              const std::string& tz = "UTC0") {
  Invocation run{args, files};
  run.tz = tz;
  return RunMerol(run);
}

// Nothing but what the case put there, and the picture when asked for.
void ExpectNothingWritten(const Outcome& o, const std::map<std::string, std::string>& files,
                          std::vector<std::string> more = {}) {
  std::vector<std::string> expected = std::move(more);
  for (const auto& file : files) expected.push_back(file.first);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> entries = o.entries;
  EXPECT_EQ(entries, expected);
}

}  // namespace

TEST(Links, DosLogAllFourVerdicts) {
  std::map<std::string, std::string> files = {{"binkley.log", kDosLog}};
  Outcome o = Links({"--links"}, files);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kDosReport);
  EXPECT_EQ(o.err, "");
  ExpectNothingWritten(o, files);
}

TEST(Links, DosLogNamedFoundInAnyCaseOrTranslated) {
  // Named, found as BINKLEY.LOG, and with DOS line ends and an end-of-file
  // mark: the same report.
  for (const auto& c : std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>>{
           {{"--links", "fido.log"}, {{"fido.log", kDosLog}}},
           {{"--links"}, {{"BINKLEY.LOG", kDosLog}}},
           {{"--links"}, {{"mailer.log", WithCrLf(kDosLog) + "\x1a" + Call("2:250/9", "23 Dec 04:00:00", kDec23 + 4 * kHour, 5)}}},
       }) {
    Outcome o = Links(c.first, c.second);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, kDosReport) << c.first.back();
  }
}

TEST(Links, LocalTimeOfTheReadings) {
  Outcome o = Links({"--links"}, {{"binkley.log", kDosLog}}, "CET-1");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("2:250/1           4  2026-12-23 04:12     +75"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("within 7 days of 2026-12-23 04:12\n"), std::string::npos) << o.out;
}

TEST(Links, FewerThanThreeFreshRemotes) {
  std::string log = Call("1:234/7", "10 Dec 05:00:01", kDec23 - 13 * kDay + 5 * kHour, 70) +
                    Call("2:250/1", "23 Dec 03:05:00", kDec23 + 3 * kHour + 5 * kMinute, 75) +
                    Call("2:250/9", "23 Dec 03:10:00", kDec23 + 3 * kHour + 10 * kMinute, -3600);
  Outcome o = Links({"--links", "binkley.log"}, {{"binkley.log", log}});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "remote   readings  last reading      offset  median 7 d  verdict\n"
            "1:234/7         1  2026-12-10 05:00     +70           -  -\n"
            "2:250/1         1  2026-12-23 03:05     +75         +75  -\n"
            "2:250/9         1  2026-12-23 03:10   -3600       -3600  -\n"
            "\n"
            "no consensus: 2 remotes read within 7 days of 2026-12-23 03:10, and it takes 3\n");
}

TEST(Links, NoReadingInTheLog) {
  struct Case { const char* name; std::string log; std::string out; } cases[] = {
      {"empty", "", "no session in the log has a reading\n"},
      {"no address", Bink('+', "23 Dec 02:00:00", "Begin, BinkleyTerm for Linux") +
                         Bink('*', "23 Dec 02:00:00", " Merol: " + Exchange(kDec23, 5)),
       "no session in the log has a reading\n"},
      {"sessions only", Bink(':', "23 Dec 02:20:00", "Dialing 2:250/3 (555-0103)") +
                            Bink(':', "23 Dec 02:21:00", "No answer from 2:250/3") +
                            Bink(':', "23 Dec 02:22:00", "Dialing 1:234/7 (555-0107)"),
       "no session in the log has a reading\nsessions without a reading: 1:234/7, 2:250/3\n"},
  };
  for (const Case& c : cases) {
    Outcome o = Links({"--links"}, {{"binkley.log", c.log}});
    EXPECT_EQ(o.status, 4) << c.name;
    EXPECT_EQ(o.out, c.out) << c.name;
  }
}

TEST(Links, TheLogCannotBeRead) {
  struct Case { std::vector<std::string> args; std::map<std::string, std::string> files; std::string err; } cases[] = {
      {{"--links"}, {}, "Can't open NotFound.Log.. (2)\n"},
      {{"--links", "/b"}, {}, "Can't open binkd.log.. (2)\n"},
      {{"--links", "fido.log"}, {{"binkley.log", kDosLog}}, "Can't open fido.log.. (2)\n"},
      {{"--links", "."}, {}, "Can't open ... (2)\nmerol: can't open .: Is a directory\n"},
  };
  for (const Case& c : cases) {
    Outcome o = Links(c.args, c.files);
    EXPECT_EQ(o.status, 2) << c.args.back();
    EXPECT_EQ(o.out, "") << c.args.back();
    EXPECT_EQ(o.err, c.err) << c.args.back();
  }
}

TEST(Links, ImproperCommandLines) {
  const std::string usage = "; usage: merol --links [mailer-log] [/b] [--svg FILE] (6)\n";
  struct Case { std::vector<std::string> args; std::string err; } cases[] = {
      {{"--links", "/q"}, "merol --links: /q is no switch of --links, nor a file" + usage},
      {{"--links", "binkley.log", "-n"}, "merol --links: -n is no switch of --links, nor a file" + usage},
      {{"--links", "--svg"}, "merol --links: --svg needs a file name" + usage},
      {{"--links", "binkley.log", "other.log"}, "merol --links: other.log is a second mailer log" + usage},
      {{"--links", "2:250/1", "binkley.log"}, "merol --links: binkley.log is a second mailer log" + usage},
  };
  for (const Case& c : cases) {
    Outcome o = Links(c.args, {{"binkley.log", kDosLog}});
    EXPECT_EQ(o.status, 6) << c.args.back();
    EXPECT_EQ(o.out, "") << c.args.back();
    EXPECT_EQ(o.err, c.err) << c.args.back();
  }
  // A file of a switch's name is a file, as for a run's argument 2.
  Outcome o = Links({"--links", "-x"}, {{"-x", kDosLog}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kDosReport);
  // Only as the first argument; elsewhere --links is no word of Merol's.
  o = Links({"2:250/1", "--links", "/n"}, {{"binkley.log", kDosLog}});
  EXPECT_NE(o.status, 0);
  EXPECT_EQ(o.out.find("remote "), std::string::npos);
}

namespace {

std::string BinkdLine(const std::string& when, int pid, const std::string& text) {
  return "+ " + when + " [" + std::to_string(pid) + "] " + text + "\n";
}

struct BinkdSession {
  std::string when = "23 Dec 03:05:00";
  int pid = 100;
  std::vector<std::string> addresses = {"2:5020/2@fidonet"};  // AKAs after the first
  int64_t offset = 75;  // of the remote's clock
  bool protectedSession = true;
  std::string result = "OK";
};

// An incoming session as binkd logs it; the remote's TIME is ours (the
// prefix, in UTC) plus the offset.
std::string Binkd(const BinkdSession& s, int64_t ours) {
  std::time_t them = static_cast<std::time_t>(ours + s.offset);
  std::tm utc{};
  gmtime_r(&them, &utc);
  char time[64];
  std::strftime(time, sizeof time, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  std::string text = "\n" + BinkdLine(s.when, s.pid, "incoming session with 127.0.0.1") +
                     BinkdLine(s.when, s.pid, std::string("TIME ") + time);
  for (const std::string& a : s.addresses) text += BinkdLine(s.when, s.pid, "addr: " + a);
  if (s.protectedSession) text += BinkdLine(s.when, s.pid, "pwd protected session (MD5)");
  return text + BinkdLine(s.when, s.pid, "done (from " + s.addresses[0] + ", " + s.result + ", S/R: 0/0 (0/0 bytes))");
}

// The sessions of a binkd log: 2:5020/2 in two domains and with its point
// as an AKA; 2:5020/21, of which 2:5020/2 is a prefix, counts for itself
// alone; 2:5020/7 only unprotected and 2:5020/8 only failed.
std::string BinkdLog() {
  auto at = [](const char* when, int64_t ours, BinkdSession s) {
    s.when = when;
    return Binkd(s, ours);
  };
  BinkdSession stale, hub, point, other, prefix, hour, off, unprotectedSession, failed;
  stale.addresses = {"1:234/7@fidonet"};
  stale.offset = 70;
  hub.addresses = {"2:5020/2@othernet"};
  hub.offset = 74;
  point.addresses = {"2:5020/2@fidonet", "2:5020/2.1@fidonet"};
  point.pid = 200;
  prefix.addresses = {"2:5020/21@fidonet"};
  prefix.offset = 77;
  hour.addresses = {"2:5020/22@fidonet"};
  hour.offset = -3525;  // 3600 from the consensus, less 75
  off.addresses = {"2:5020/23@fidonet"};
  off.offset = 10;
  unprotectedSession.addresses = {"2:5020/7@fidonet"};
  unprotectedSession.protectedSession = false;
  failed.addresses = {"2:5020/8@fidonet"};
  failed.result = "failed";
  return at("10 Dec 05:00:00", kDec23 - 13 * kDay + 5 * kHour, stale) +
         at("23 Dec 02:00:00", kDec23 + 2 * kHour, hub) + at("23 Dec 02:30:00", kDec23 + 150 * kMinute, prefix) +
         at("23 Dec 02:40:00", kDec23 + 160 * kMinute, hour) + at("23 Dec 02:50:00", kDec23 + 170 * kMinute, off) +
         at("23 Dec 02:55:00", kDec23 + 175 * kMinute, unprotectedSession) +
         at("23 Dec 02:56:00", kDec23 + 176 * kMinute, failed) +
         at("23 Dec 03:05:00", kDec23 + 185 * kMinute, point);
}

const std::string kBinkdReport =
    "remote      readings  last reading      offset  median 7 d  verdict\n"
    "1:234/7            1  2026-12-10 05:00     +70           -  stale\n"
    "2:5020/2           2  2026-12-23 03:05     +75         +74  agrees\n"
    "2:5020/2.1         1  2026-12-23 03:05     +75         +75  agrees\n"
    "2:5020/21          1  2026-12-23 02:30     +77         +77  agrees\n"
    "2:5020/22          1  2026-12-23 02:40   -3525       -3525  off by 1 h\n"
    "2:5020/23          1  2026-12-23 02:50     +10         +10  disagrees by 65 s\n"
    "\n"
    "consensus: +75 s, the median of the last offsets of 5 remotes read within 7 days of 2026-12-23 03:05\n"
    "best to name: 2:5020/2 (2 readings within those 7 days)\n"
    "sessions without a reading: 2:5020/7, 2:5020/8\n";

}  // namespace

TEST(Links, BinkdLogAllFourVerdicts) {
  std::map<std::string, std::string> files = {{"binkd.log", BinkdLog()}};
  Outcome o = Links({"--links", "/b"}, files);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kBinkdReport);
  ExpectNothingWritten(o, files);
  // Named, and with the switch first.
  o = Links({"--links", "-B", "fido.log"}, {{"fido.log", BinkdLog()}});
  EXPECT_EQ(o.out, kBinkdReport);
}

TEST(Links, BinkdFewerThanThreeFreshRemotes) {
  BinkdSession one, two;
  two.addresses = {"2:5020/9@fidonet"};
  two.offset = -5;
  std::string log = Binkd(one, kDec23 + 185 * kMinute) + Binkd(two, kDec23 + 185 * kMinute);
  Outcome o = Links({"--links", "/b"}, {{"binkd.log", log}});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "remote    readings  last reading      offset  median 7 d  verdict\n"
            "2:5020/2         1  2026-12-23 03:05     +75         +75  -\n"
            "2:5020/9         1  2026-12-23 03:05      -5          -5  -\n"
            "\n"
            "no consensus: 2 remotes read within 7 days of 2026-12-23 03:05, and it takes 3\n");
  // A DOS log's scan finds no exchange line in a binkd log.
  o = Links({"--links", "binkd.log"}, {{"binkd.log", log}});
  EXPECT_EQ(o.status, 4);
}

namespace {

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(Links, ThePicture) {
  std::map<std::string, std::string> files = {{"binkley.log", kDosLog}};
  Invocation run{{"--links", "--svg", "links.svg"}, files};
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kDosReport);
  ExpectNothingWritten(o, files, {"links.svg"});
  ASSERT_TRUE(o.Has("links.svg"));
  const std::string svg = o.File("links.svg");
  EXPECT_EQ(CountOf(svg, "<g class=\"series\""), 7);  // one a row
  EXPECT_EQ(CountOf(svg, "<g class=\"consensus\""), 1);
  for (const char* remote : {"1:234/7", "2:250/1", "2:250/1.3", "2:250/5", "2:250/9", "2:250/10", "2:251/4"})
    EXPECT_NE(svg.find(std::string("<title>") + remote + "</title>"), std::string::npos) << remote;

  if (!HaveTool("xmllint")) {
    std::printf("xmllint is missing (libxml2-utils): the picture is not checked as XML\n");
    return;
  }
  std::string path = ::testing::TempDir() + "merol-links-" + std::to_string(getpid()) + ".svg";
  {
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fwrite(svg.data(), 1, svg.size(), out);
    std::fclose(out);
  }
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  std::remove(path.c_str());
}

TEST(Links, ThePictureOfNoReading) {
  Outcome o = Links({"--links", "--svg", "links.svg"}, {{"binkley.log", ""}});
  EXPECT_EQ(o.status, 4);
  ASSERT_TRUE(o.Has("links.svg"));
  EXPECT_NE(o.File("links.svg").find("no session in the log has a reading"), std::string::npos);
  EXPECT_EQ(CountOf(o.File("links.svg"), "<g class=\"series\""), 0);
}

TEST(Links, ThePictureCannotBeWritten) {
  Invocation run{{"--links", "--svg", "none/links.svg"}, {{"binkley.log", kDosLog}}};
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, kDosReport);
  EXPECT_EQ(o.err, "Can't write none/links.svg.. (2)\n"
                   "merol: can't write none/links.svg: No such file or directory\n");
}
