// merol --links: the report of every remote's clock, on DOS and binkd logs,
// its picture, its errorlevels and its command line; and that the report is
// a faithful preview, remote by remote, of what a run naming it would take.
// The harness checks every run too: nothing written but the picture, no
// working copy, the clock untouched.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/json_reader.h"

namespace {

// Prefixes in the logs carry no year and are typed by hand, while the clocks in the exchange lines
// are sums from this value, so the two have to be kept in step. 23 Dec 03:05:00 goes with kDec23 +
// 3 * kHour + 5 * kMinute = 1797995100.
constexpr int64_t kDec23 = 1797984000;  // 2026-12-23 00:00 UTC
constexpr int64_t kMinute = 60, kHour = 3600, kDay = 86400;

// The two clocks of an exchange line, ours first. A positive offset puts the remote ahead: clocks
// of t and t + 75 are reported as +75. The sum is taken in 64 bits and then cut to 32, so both
// clocks have to fit an unsigned 32-bit number, as the times used here do.
std::string Exchange(int64_t ours, int64_t offset) {
  return Hex(static_cast<uint32_t>(ours)) + " / " + Hex(static_cast<uint32_t>(ours + offset));
}

// A BinkleyTerm line; `when` is the prefix's "23 Dec 03:05:00".
std::string Bink(char mark, const std::string& when, const std::string& text) {
  // The text of an exchange line starts with a blank of its own, so two blanks follow BINK there
  // and one elsewhere.
  return std::string(1, mark) + " " + when + " BINK " + text + "\n";
}

// An outgoing call with its exchange line, ours at `ours`.
std::string Call(const std::string& remote, const std::string& when, int64_t ours, int64_t offset,
                 const std::string& name = "Harbour Light BBS") {
  // One prefix serves all six lines, because a reading's time is taken from the exchange line and
  // not from the prefix: the call to 1:234/7 is stamped 05:00:01 and reported at 05:00:00. The
  // exchange line has to stand inside the session, since without a remote's address before it
  // there is no reading.
  return Bink(':', when, "Dialing " + remote + " (555-0101)") + Bink('*', when, "Connected at 33600") +
         Bink('*', when, "Session with " + remote + " " + name) +
         Bink('*', when, " Merol: " + Exchange(ours, offset)) +
         Bink('*', when, "Sending mail packet 0000fa01.pkt") +
         Bink('*', when, "End of session with " + remote);
}

// An incoming call: " BINK Ring" ends whatever session ran before it.
std::string Incoming(const std::string& remote, const std::string& when, int64_t ours, int64_t offset) {
  // With no Dialing line, the address is first met in the session line after the ring. The log
  // below has a remote met only as a caller, 2:251/4, and the report counts its reading like that
  // of an outgoing call.
  return Bink('*', when, "Ring") + Bink('*', when, "Connected at 33600") +
         Bink('*', when, "Session with " + remote + " Quayside Point") +
         Bink('*', when, " Merol: " + Exchange(ours, offset)) +
         Bink('*', when, "End of session with " + remote);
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

// What --consensus would take of it at the harness's clock: four of the six
// read within the day agree.
const std::string kDosSelection =
    "\n"
    "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n"
    "S link       last reading         offset  state\n"
    "? 1:234/7    2026-12-10 05:00:00     +70  stale\n"
    "* 2:250/1    2026-12-23 03:12:00     +75  used\n"
    "* 2:250/1.3  2026-12-23 03:11:00     +76  used\n"
    "? 2:250/3    -                         -  no exchange line in its sessions\n"
    "* 2:250/5    2026-12-23 03:00:00     +77  used\n"
    "x 2:250/9    2026-12-23 03:10:00     +46  disagrees by 29 s\n"
    "* 2:250/10   2026-12-23 02:00:00     +74  used\n"
    "x 2:251/4    2026-12-23 02:40:00   +3675  disagrees by 3600 s\n"
    "\n"
    "consensus: +75 s, the median of 4 of 6 links (2:250/1, 2:250/1.3, 2:250/5, 2:250/10)\n";

// The last offsets read within 7 days of the newest reading are, sorted, 46, 74, 75, 76, 77 and
// 3675; the middle pair, 75 and 76, gives 75. Against that 46 is 29 s off, and 3675 is 3600 s off,
// a whole hour. 2:250/1 has 4 readings: its own two calls and those of 2:250/10 and 2:250/1.3, in
// whose addresses it stands; 74, 75, 76, 75 have the median 75. 1:234/7 is 13 days older than the
// newest, so it has no median and no part in the consensus.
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
    "sessions without a reading: 2:250/3\n" +
    kDosSelection;

// The default zone makes the printed local times equal to the UTC times the logs are built from,
// so the expected tables can be read against the constants directly.
Outcome Links(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
              const std::string& tz = "UTC0") {
  Invocation run{args, files};
  run.tz = tz;
  return RunMerol(run);
}

// Nothing but what the case put there, and the picture when asked for.
void ExpectNothingWritten(const Outcome& o, const std::map<std::string, std::string>& files,
                          std::vector<std::string> more = {}) {
  // Only the expected names are sorted here. The run's entries are compared as they come, so they
  // have to arrive in the same byte order. A file too many fails the comparison just as a missing
  // one does.
  std::vector<std::string> expected = std::move(more);
  for (const auto& file : files) expected.push_back(file.first);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> entries = o.entries;
  EXPECT_EQ(entries, expected);
}

}  // namespace

// The second half of the report judges the same readings more narrowly: 74, 75, 76 and 77 lie
// within 10 s of each other, which makes 4 of the 6 links read within 24 h. That is a majority and
// at least 3, so there is a consensus, and its median is 75 again.
TEST(Links, DosLogAllFourVerdicts) {
  std::map<std::string, std::string> files = {{"binkley.log", kDosLog}};
  Outcome o = Links({"--links"}, files);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kDosReport);
  EXPECT_EQ(o.err, "");
  ExpectNothingWritten(o, files);
}

// In the last case a whole call follows the end-of-file mark. Were it read, 2:250/9 would show 2
// readings and a last offset of +5 instead of +46, and the table would no longer match.
TEST(Links, DosLogNamedFoundInAnyCaseOrTranslated) {
  // Named, found as BINKLEY.LOG, and with DOS line ends and an end-of-file
  // mark: the same report.
  for (const auto& c : std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>>{
           {{"--links", "fido.log"}, {{"fido.log", kDosLog}}},
           {{"--links"}, {{"BINKLEY.LOG", kDosLog}}},
           {{"--links"},
            {{"mailer.log",
              WithCrLf(kDosLog) + "\x1a" + Call("2:250/9", "23 Dec 04:00:00", kDec23 + 4 * kHour, 5)}}},
       }) {
    // The label is the last argument, so the second and third cases both show up as --links in a
    // failure.
    Outcome o = Links(c.first, c.second);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, kDosReport) << c.first.back();
  }
}

// In a POSIX TZ string the sign counts westwards, so CET-1 is one hour ahead of UTC and 03:12 is
// printed as 04:12. The zone moves the printed times alone; the count of readings and the offset
// stay as they were.
TEST(Links, LocalTimeOfTheReadings) {
  Outcome o = Links({"--links"}, {{"binkley.log", kDosLog}}, "CET-1");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("2:250/1           4  2026-12-23 04:12     +75"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("within 7 days of 2026-12-23 04:12\n"), std::string::npos) << o.out;
}

TEST(Links, FewerThanThreeFreshRemotes) {
  // Two remotes fall within the 7 days and 1:234/7 lies 13 days back, one short of the 3 needed.
  // With no consensus to compare against, the verdict is a dash in every row, even for the old one
  // that would otherwise be stale. The status is still 0, because there are readings to show.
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
            "no consensus: 2 remotes read within 7 days of 2026-12-23 03:10, and it takes 3\n"
            "\n"
            "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n"
            "S link     last reading         offset  state\n"
            "? 1:234/7  2026-12-10 05:00:00     +70  stale\n"
            "  2:250/1  2026-12-23 03:05:00     +75  no consensus\n"
            "  2:250/9  2026-12-23 03:10:00   -3600  no consensus\n"
            "\n"
            "no consensus: not enough links: 2 read within 24 h, 3 needed\n");
}

// Status 4 means that the log was read but gave no reading. The second case has an exchange line
// with no address before it, so there is no remote to credit. In the third, remotes are known
// though none has a reading: they are listed in address order, 1:234/7 before 2:250/3 although it
// was dialled later, and the --consensus part is printed as well.
TEST(Links, NoReadingInTheLog) {
  struct Case {
    const char* name;
    std::string log;
    std::string out;
  } cases[] = {
      {"empty", "", "no session in the log has a reading\n"},
      {"no address",
       Bink('+', "23 Dec 02:00:00", "Begin, BinkleyTerm for Linux") +
           Bink('*', "23 Dec 02:00:00", " Merol: " + Exchange(kDec23, 5)),
       "no session in the log has a reading\n"},
      {"sessions only",
       Bink(':', "23 Dec 02:20:00", "Dialing 2:250/3 (555-0103)") +
           Bink(':', "23 Dec 02:21:00", "No answer from 2:250/3") +
           Bink(':', "23 Dec 02:22:00", "Dialing 1:234/7 (555-0107)"),
       "no session in the log has a reading\nsessions without a reading: 1:234/7, 2:250/3\n"
       "\n"
       "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n"
       "S link     last reading  offset  state\n"
       "? 1:234/7  -                  -  no exchange line in its sessions\n"
       "? 2:250/3  -                  -  no exchange line in its sessions\n"
       "\n"
       "no consensus: not enough links: 0 read within 24 h, 3 needed\n"},
  };
  for (const Case& c : cases) {
    // The name in each case is there for the failure message, since the arguments are the same in
    // all three.
    Outcome o = Links({"--links"}, {{"binkley.log", c.log}});
    EXPECT_EQ(o.status, 4) << c.name;
    EXPECT_EQ(o.out, c.out) << c.name;
  }
}

// With no log named, the message gives the name the search ends on, which differs with /b. In the
// last case the name is a single dot, and the message's own two dots follow it, hence the three in
// a row. A log named on the command line is not replaced by another: fido.log fails although
// binkley.log is there.
TEST(Links, TheLogCannotBeRead) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    std::string err;
  } cases[] = {
      {{"--links"}, {}, "Can't open NotFound.Log.. (2)\n"},
      {{"--links", "/b"}, {}, "Can't open binkd.log.. (2)\n"},
      {{"--links", "fido.log"}, {{"binkley.log", kDosLog}}, "Can't open fido.log.. (2)\n"},
      {{"--links", "."}, {}, "Can't open ... (2)\nmerol: can't open .: Is a directory\n"},
  };
  for (const Case& c : cases) {
    // An empty standard output shows that no part of a table comes out before the log has been
    // opened and read.
    Outcome o = Links(c.args, c.files);
    EXPECT_EQ(o.status, 2) << c.args.back();
    EXPECT_EQ(o.out, "") << c.args.back();
    EXPECT_EQ(o.err, c.err) << c.args.back();
  }
}

// A readable log is in place in every case, so the status 6 can come from the command line alone.
TEST(Links, ImproperCommandLines) {
  const std::string usage =
      "; usage: merol --links [mailer-log] [/b] [--json] [--svg FILE] [--metrics FILE] [--max-age=D] "
      "[--tolerance=S] [--min-links=N] (6)\n";
  // An address gets no special treatment after --links: 2:250/1 is taken for the log's name, and
  // binkley.log is then the second log. An unknown word starting with a slash or a dash is
  // reported as an unknown switch when no file has that name.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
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
  // The file -x exists, so the word names the log and the full report is printed, where -n above
  // was refused.
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kDosReport);
  // Only as the first argument; elsewhere --links is no word of Merol's.
  o = Links({"2:250/1", "--links", "/n"}, {{"binkley.log", kDosLog}});
  // The exact status is left open, as it belongs to an ordinary run. What matters is that the run
  // does not succeed and that the table's header, which starts with "remote ", is not printed.
  EXPECT_NE(o.status, 0);
  EXPECT_EQ(o.out.find("remote "), std::string::npos);
}

namespace {

// The number in brackets is the process id, which all the lines of one session share.
std::string BinkdLine(const std::string& when, int pid, const std::string& text) {
  return "+ " + when + " [" + std::to_string(pid) + "] " + text + "\n";
}

// Left as they are, the defaults describe a session that gives a reading: password protected,
// ended OK, the remote 75 s ahead. A test changes just the fields its case is about. The list of
// addresses must not be empty, because the closing line names the first one.
struct BinkdSession {
  std::string when = "23 Dec 03:05:00";
  int pid = 100;
  std::vector<std::string> addresses = {"2:5020/2@fidonet"};  // AKAs after the first
  int64_t offset = 75;                                        // of the remote's clock
  bool protectedSession = true;
  std::string result = "OK";
};

// An incoming session as binkd logs it; the remote's TIME is ours (the
// prefix, in UTC) plus the offset.
std::string Binkd(const BinkdSession& s, int64_t ours) {
  // The offset is added to our time before formatting. With ours at 03:05:00 and the default 75 s,
  // the line says "TIME Wed, 23 Dec 2026 03:06:15 +0000".
  std::time_t them = static_cast<std::time_t>(ours + s.offset);
  std::tm utc{};
  gmtime_r(&them, &utc);
  char time[64];
  // The day and month names follow the program's locale, so English ones need the "C" locale that
  // a program starts in. A time such as the one above takes 31 characters and the closing zero,
  // well within the buffer.
  std::strftime(time, sizeof time, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  // Unlike the prefix, the TIME line carries the year, so the year of our side has to be worked
  // out from the two together.
  std::string text = "\n" + BinkdLine(s.when, s.pid, "incoming session with 127.0.0.1") +
                     BinkdLine(s.when, s.pid, std::string("TIME ") + time);
  // The addr lines are the one place where the further addresses of a remote appear; the closing
  // line names the first alone.
  for (const std::string& a : s.addresses) text += BinkdLine(s.when, s.pid, "addr: " + a);
  if (s.protectedSession) text += BinkdLine(s.when, s.pid, "pwd protected session (MD5)");
  return text + BinkdLine(s.when, s.pid,
                          "done (from " + s.addresses[0] + ", " + s.result + ", S/R: 0/0 (0/0 bytes))");
}

// The sessions of a binkd log: 2:5020/2 in two domains and with its point
// as an AKA; 2:5020/21, of which 2:5020/2 is a prefix, counts for itself
// alone; 2:5020/7 only unprotected and 2:5020/8 only failed.
std::string BinkdLog() {
  // The session is taken by value, so setting its prefix leaves the caller's object as it was. The
  // prefix and the number are two spellings of the same moment and have to agree: 23 Dec 02:30:00
  // is kDec23 + 150 minutes.
  auto at = [](const char* when, int64_t ours, BinkdSession s) {
    s.when = when;
    return Binkd(s, ours);
  };
  BinkdSession stale, hub, point, other, prefix, hour, off, unprotectedSession, failed;
  stale.addresses = {"1:234/7@fidonet"};
  stale.offset = 70;
  // The same address in another domain. The report drops the domain, so this session and the one
  // at 03:05 both count for 2:5020/2, which gets 2 readings; its median of 74 and 75 is shown as
  // 74.
  hub.addresses = {"2:5020/2@othernet"};
  hub.offset = 74;
  // One session with two addresses gives both a row in the table, though there is just one reading
  // behind them. The --consensus part counts it once, under the first address.
  point.addresses = {"2:5020/2@fidonet", "2:5020/2.1@fidonet"};
  point.pid = 200;
  prefix.addresses = {"2:5020/21@fidonet"};
  prefix.offset = 77;
  hour.addresses = {"2:5020/22@fidonet"};
  hour.offset = -3525;  // 3600 from the consensus, less 75
  off.addresses = {"2:5020/23@fidonet"};
  // 65 s short of the consensus of 75: more than the 10 s allowed, and not close to a whole hour
  // either, so the verdict is a plain disagreement.
  off.offset = 10;
  unprotectedSession.addresses = {"2:5020/7@fidonet"};
  // These two sessions have an offset that would agree with the rest. If either were let in by
  // mistake, its remote would appear as a further row of the table.
  unprotectedSession.protectedSession = false;
  failed.addresses = {"2:5020/8@fidonet"};
  failed.result = "failed";
  // The sessions are put together in order of time, so the last one, at 03:05, is the newest
  // reading and ends the 7-day window. The first lies 13 days before it.
  return at("10 Dec 05:00:00", kDec23 - 13 * kDay + 5 * kHour, stale) +
         at("23 Dec 02:00:00", kDec23 + 2 * kHour, hub) +
         at("23 Dec 02:30:00", kDec23 + 150 * kMinute, prefix) +
         at("23 Dec 02:40:00", kDec23 + 160 * kMinute, hour) +
         at("23 Dec 02:50:00", kDec23 + 170 * kMinute, off) +
         at("23 Dec 02:55:00", kDec23 + 175 * kMinute, unprotectedSession) +
         at("23 Dec 02:56:00", kDec23 + 176 * kMinute, failed) +
         at("23 Dec 03:05:00", kDec23 + 185 * kMinute, point);
}

// What follows the consensus.
const std::string kBinkdReportEnd =
    "best to name: 2:5020/2 (2 readings within those 7 days)\n"
    "sessions without a reading: 2:5020/7, 2:5020/8\n"
    "  2:5020/7: the session was not password protected\n"
    "  2:5020/8: the session did not end OK\n";

// The window's last offsets, sorted, are -3525, 10, 75, 75 and 77, with 75 in the middle; the
// point has its own voice here. Under --consensus the point's shared reading is set aside, which
// leaves 75, 77, -3525 and 10. Two of those four agree, which is no majority, so the same log has
// a consensus in the first part and none in the second. Addresses are ordered by number and not as
// text: 2:5020/8 comes before 2:5020/21.
const std::string kBinkdReport =
    "remote      readings  last reading      offset  median 7 d  verdict\n"
    "1:234/7            1  2026-12-10 05:00     +70           -  stale\n"
    "2:5020/2           2  2026-12-23 03:05     +75         +74  agrees\n"
    "2:5020/2.1         1  2026-12-23 03:05     +75         +75  agrees\n"
    "2:5020/21          1  2026-12-23 02:30     +77         +77  agrees\n"
    "2:5020/22          1  2026-12-23 02:40   -3525       -3525  off by 1 h\n"
    "2:5020/23          1  2026-12-23 02:50     +10         +10  disagrees by 65 s\n"
    "\n"
    "consensus: +75 s, the median of the last offsets of 5 remotes read within 7 days of 2026-12-23 03:05\n" +
    kBinkdReportEnd +
    "\n"
    "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n"
    "S link        last reading         offset  state\n"
    "? 1:234/7     2026-12-10 05:00:00     +70  stale\n"
    "  2:5020/2    2026-12-23 03:05:00     +75  no consensus\n"
    "? 2:5020/2.1  2026-12-23 03:05:00     +75  the same reading as 2:5020/2\n"
    "? 2:5020/7    -                         -  the session was not password protected\n"
    "? 2:5020/8    -                         -  the session did not end OK\n"
    "  2:5020/21   2026-12-23 02:30:00     +77  no consensus\n"
    "  2:5020/22   2026-12-23 02:40:00   -3525  no consensus\n"
    "  2:5020/23   2026-12-23 02:50:00     +10  no consensus\n"
    "\n"
    // One session named both 2:5020/2 and its point: one voice, not two.
    "no consensus: no majority: 2 of 4 links agree\n";

}  // namespace

// The binkd switch is accepted as /b and as -B, before the log's name as well as without one. Had
// the second run missed the switch, the log would have been read as a DOS log, in which no reading
// would be found.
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

// A DOS log's data ends at an end-of-file mark, as a run's does, and
// stderr says so; a binkd log reads it as a byte like any other.
TEST(Links, AnEndOfFileMark) {
  // The mark goes in just before the closing End line, which holds no reading, so the report stays
  // whole while the warning still has bytes to count.
  const size_t at = kDosLog.find("+ 23 Dec 03:12:41");
  const std::string dos = kDosLog.substr(0, at) + "\x1a" + kDosLog.substr(at);
  Outcome o = Links({"--links"}, {{"binkley.log", dos}});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kDosReport);
  // The inserted mark makes the log one byte longer and is not counted itself, so the bytes after
  // it are exactly the old size less its position.
  EXPECT_EQ(o.err, "merol: binkley.log: the data ends at a code 26 at byte " + std::to_string(at) + "; " +
                       std::to_string(kDosLog.size() - at) + " bytes after it are not read\n");
  // Here the mark stands in the very first line, ahead of every session. Were it taken as the end
  // of the data, the report would be empty.
  o = Links({"--links", "/b"}, {{"binkd.log", "+ 23 Dec 01:00:00 [1] SYS \x1a\n" + BinkdLog()}});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kBinkdReport);
  EXPECT_EQ(o.err, "");
}

// Both remotes are read at the same moment, and their offsets of 75 and -5 are 80 s apart. The
// count of remotes decides first, though: two are fewer than the three needed, so the rows get no
// verdict.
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
            "no consensus: 2 remotes read within 7 days of 2026-12-23 03:05, and it takes 3\n"
            "\n"
            "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n"
            "S link      last reading         offset  state\n"
            "  2:5020/2  2026-12-23 03:05:00     +75  no consensus\n"
            "  2:5020/9  2026-12-23 03:05:00      -5  no consensus\n"
            "\n"
            "no consensus: not enough links: 2 read within 24 h, 3 needed\n");
  // A DOS log's scan finds no exchange line in a binkd log.
  o = Links({"--links", "binkd.log"}, {{"binkd.log", log}});
  // Taken without /b, the same file has no reading and ends in status 4, so the kind of log is not
  // guessed from its name or contents.
  EXPECT_EQ(o.status, 4);
}

// A trusted remote whose clock is seven years ahead: our prefix keeps our
// year, so its reading is seven years off and not the newest of the log,
// and the others keep their window.
TEST(Links, BinkdRemoteYearsAhead) {
  // Seven years that include two leap days are 2557 days, or 220924800 s, and 75 more make the
  // offset. Less the consensus of 75 that is exactly 61368 hours, hence the verdict. The sixth
  // remote leaves the median at 75, since 75 and 75 are now the middle pair. The expected text is
  // written out again because the long offset widens its column; the lines without columns are
  // shared with the other test.
  BinkdSession ahead;
  ahead.when = "23 Dec 03:00:00";
  ahead.pid = 300;
  ahead.addresses = {"2:5020/33@fidonet"};
  ahead.offset = 220924875;  // 2557 days and 75 s
  Outcome o = Links({"--links", "/b"}, {{"binkd.log", BinkdLog() + Binkd(ahead, kDec23 + 180 * kMinute)}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "remote      readings  last reading          offset  median 7 d  verdict\n"
            "1:234/7            1  2026-12-10 05:00         +70           -  stale\n"
            "2:5020/2           2  2026-12-23 03:05         +75         +74  agrees\n"
            "2:5020/2.1         1  2026-12-23 03:05         +75         +75  agrees\n"
            "2:5020/21          1  2026-12-23 02:30         +77         +77  agrees\n"
            "2:5020/22          1  2026-12-23 02:40       -3525       -3525  off by 1 h\n"
            "2:5020/23          1  2026-12-23 02:50         +10         +10  disagrees by 65 s\n"
            "2:5020/33          1  2026-12-23 03:00  +220924875  +220924875  off by 61368 h\n"
            "\n"
            "consensus: +75 s, the median of the last offsets of 6 remotes read within 7 days of 2026-12-23 "
            "03:05\n" +
                kBinkdReportEnd +
                "\n"
                "--consensus: links read within 24 h that agree within 10 s, 3 at least:\n"
                "S link        last reading             offset  state\n"
                "? 1:234/7     2026-12-10 05:00:00         +70  stale\n"
                "  2:5020/2    2026-12-23 03:05:00         +75  no consensus\n"
                "? 2:5020/2.1  2026-12-23 03:05:00         +75  the same reading as 2:5020/2\n"
                "? 2:5020/7    -                             -  the session was not password protected\n"
                "? 2:5020/8    -                             -  the session did not end OK\n"
                "  2:5020/21   2026-12-23 02:30:00         +77  no consensus\n"
                "  2:5020/22   2026-12-23 02:40:00       -3525  no consensus\n"
                "  2:5020/23   2026-12-23 02:50:00         +10  no consensus\n"
                "  2:5020/33   2026-12-23 03:00:00  +220924875  no consensus\n"
                "\n"
                "no consensus: no majority: 2 of 5 links agree\n");
}

namespace {

// The search goes on one character after each find, so overlapping matches would be counted too.
// The parts looked for here, such as the opening of a group, cannot overlap themselves.
int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The shell finds the program and its exit status is the answer. The name goes into the command
// unquoted, so it has to be a plain word.
bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// The table still goes to standard output when the picture goes to a file. The picture has one
// series for each of the seven rows, the stale one included, and none for 2:250/3, which has no
// reading.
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

  // Returning here leaves the test passed on what was checked so far, so a machine without the
  // tool does not fail it.
  if (!HaveTool("xmllint")) {
    std::printf("xmllint is missing (libxml2-utils): the picture is not checked as XML\n");
    return;
  }
  // The copy lies outside the run's own directory, and the process id keeps test programs running
  // side by side from using the same name.
  std::string path = ::testing::TempDir() + "merol-links-" + std::to_string(getpid()) + ".svg";
  {
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fwrite(svg.data(), 1, svg.size(), out);
    // Closing the file writes out what is still buffered, so it has to happen before xmllint reads
    // the copy.
    std::fclose(out);
  }
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  std::remove(path.c_str());
}

// A log full of address-shaped words (file names inside one session, each a
// remote a run could name): the table, the picture and the metrics name the
// 300 remotes with the most readings, most first, and count the rest.
TEST(Links, AtMostAFewHundredRemotesNamed) {
  // Two calls give 2:250/1 two readings, the most of all. The session opened next is that of
  // 2:250/5, and the 400 names that follow fall inside it.
  std::string log = Call("2:250/1", "23 Dec 03:00:00", kDec23 + 3 * kHour, 75) +
                    Call("2:250/1", "23 Dec 03:01:00", kDec23 + 3 * kHour + kMinute, 75) +
                    Bink('*', "23 Dec 03:05:33", "Session with 2:250/5 Dockside");
  for (int i = 0; i < 400; ++i)
    log += Bink('*', "23 Dec 03:05:34", "Received 9:" + std::to_string(i) + "/1.pkt");
  // This one exchange line gives a reading of +77 to 2:250/5 and to all 400 addresses named before
  // it. With 2:250/1 that makes 402 remotes, of which 300 are listed and 102 counted.
  log += Bink('*', "23 Dec 03:05:35", " Merol: " + Exchange(kDec23 + 3 * kHour + 5 * kMinute, 77));
  // A new call starts a new session, and this one has no exchange line. Its 350 addresses and
  // 2:250/3 make 351 remotes without a reading: 300 are named, and "+51 more" stands for the rest.
  log += Bink(':', "23 Dec 03:06:00", "Dialing 2:250/3 (555-0103)");
  for (int i = 0; i < 350; ++i)
    log += Bink('*', "23 Dec 03:06:01", "Sending 8:" + std::to_string(i) + "/1.pkt");
  Outcome o = Links({"--links", "--svg", "links.svg", "--metrics", "links.prom"}, {{"binkley.log", log}});
  EXPECT_EQ(o.status, 0) << o.err;
  std::istringstream lines(o.out);
  std::string line;
  std::vector<std::string> rows;
  while (std::getline(lines, line) && !line.empty()) rows.push_back(line);
  // The header, 300 remotes and the line with the count of the others.
  ASSERT_EQ(rows.size(), 1u + 300 + 1) << o.out;
  // The widest address has 7 characters, so the count of readings ends in column 17; a longer
  // address in the log would shift it and break these two comparisons.
  EXPECT_EQ(rows[1].substr(0, 18), "2:250/1         2 ");  // most readings first
  EXPECT_EQ(rows[2].substr(0, 18), "2:250/5         1 ");  // then address order
  EXPECT_EQ(rows.back(), "+102 more remotes with readings");
  // The limit applies to what is listed and not to the reckoning: all 402 remotes have a voice,
  // 401 of them at +77 and one at +75.
  EXPECT_NE(o.out.find("consensus: +77 s, the median of the last offsets of 402 remotes"), std::string::npos);
  const std::string without = "sessions without a reading: 2:250/3, 8:0/1, 8:1/1,";
  ASSERT_NE(o.out.find(without), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(", +51 more\n"), std::string::npos);
  EXPECT_EQ(CountOf(o.File("links.svg"), "<g class=\"series\""), 300);
  EXPECT_NE(o.File("links.svg").find(">+102 more remotes with readings<"), std::string::npos);
  EXPECT_EQ(CountOf(o.File("links.prom"), "merol_link_readings{"), 300);
  EXPECT_NE(o.File("links.prom").find("\nmerol_links_not_listed 102\n"), std::string::npos);
}

// A picture asked for is written even when there is nothing to draw, with the report's own
// sentence in it and no series. The status stays 4.
TEST(Links, ThePictureOfNoReading) {
  Outcome o = Links({"--links", "--svg", "links.svg"}, {{"binkley.log", ""}});
  EXPECT_EQ(o.status, 4);
  ASSERT_TRUE(o.Has("links.svg"));
  EXPECT_NE(o.File("links.svg").find("no session in the log has a reading"), std::string::npos);
  EXPECT_EQ(CountOf(o.File("links.svg"), "<g class=\"series\""), 0);
}

// The directory does not exist, so the file cannot be created. The report has been printed by then
// and is complete; the failure shows in the status and on standard error.
TEST(Links, ThePictureCannotBeWritten) {
  Invocation run{{"--links", "--svg", "none/links.svg"}, {{"binkley.log", kDosLog}}};
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, kDosReport);
  EXPECT_EQ(o.err,
            "Can't write none/links.svg.. (2)\n"
            "merol: can't write none/links.svg: No such file or directory\n");
}

namespace {

// All fields are kept as the table prints them, signs and dashes included, so that they can be
// compared as text.
struct TableRow {
  std::string remote, readings, lastReading, offset, median, verdict;
};

// The rows of the table, up to its blank line.
std::vector<TableRow> TableRows(const std::string& table) {
  std::vector<TableRow> rows;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line) && !line.empty()) {
    std::istringstream words(line);
    TableRow row;
    std::string day, minute;
    // The last reading is two words, date and time, and they are joined with a T below to match
    // the JSON form. The verdict is taken as the rest of the line because it may have blanks in
    // it, as "disagrees by 29 s" does.
    words >> row.remote >> row.readings >> day >> minute >> row.offset >> row.median;
    std::getline(words >> std::ws, row.verdict);
    row.lastReading = day + "T" + minute;
    rows.push_back(row);
  }
  return rows;
}

// "+75" as the table writes it; null as "-".
std::string TableNumber(const JsonValue& value) {
  if (value.IsNull()) return "-";
  // JSON numbers have no plus sign, so it is put before those above zero; zero and negative
  // numbers keep their text.
  long long n = value.Integer();
  return n > 0 ? "+" + value.text : value.text;
}

std::vector<std::string> Texts(const JsonValue& list) {
  std::vector<std::string> texts;
  for (const JsonValue& item : list.items) texts.push_back(item.text);
  return texts;
}

// GoogleTest's ASSERT macros need a function that returns nothing, so a failed read is noted with
// EXPECT and an empty value is returned. The checks that follow then fail in their turn instead of
// using a missing document.
JsonValue ReadJson(const Outcome& o) {
  std::optional<JsonValue> document = JsonReader::Read(o.out);
  EXPECT_TRUE(document) << o.out;
  return document.value_or(JsonValue{});
}

// The remotes with a reading, each against its row of the table.
void ExpectTheTablesFigures(const JsonValue& document, const std::string& table, const std::string& zone) {
  std::vector<TableRow> rows = TableRows(table);
  // The document also lists the remotes without a reading, which the table names in a line of its
  // own. They are left out here so that what remains pairs up with the rows by position.
  std::vector<const JsonValue*> read;
  for (const JsonValue& remote : document["remotes"].items)
    if (remote["readings"].Integer() > 0) read.push_back(&remote);
  // Without equal sizes the loop would run past the shorter list. The check leaves this helper
  // alone and not the test that called it.
  ASSERT_EQ(read.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const JsonValue& remote = *read[i];
    const TableRow& row = rows[i];
    EXPECT_EQ(remote["address"].text, row.remote);
    EXPECT_EQ(remote["readings"].text, row.readings) << row.remote;
    // The first 16 characters run to the minutes, which is all the table prints. What follows the
    // seconds, from position 19 on, is the zone: "2026-12-23T04:12:00+01:00" gives
    // "2026-12-23T04:12" and "+01:00".
    EXPECT_EQ(remote["last_reading"].text.substr(0, 16), row.lastReading) << row.remote;
    EXPECT_EQ(remote["last_reading"].text.substr(19), zone) << row.remote;
    EXPECT_EQ(TableNumber(remote["offset_seconds"]), row.offset) << row.remote;
    EXPECT_EQ(TableNumber(remote["median_7d_seconds"]), row.median) << row.remote;
    EXPECT_EQ(remote["verdict_text"].IsNull() ? "-" : remote["verdict_text"].text, row.verdict) << row.remote;
  }
}

}  // namespace

TEST(LinksJson, TheTablesRemotesAndFigures) {
  std::map<std::string, std::string> files = {{"binkley.log", kDosLog}};
  // The last zone is written with its name in angle brackets and its offset counted westwards, so
  // it lies three and a half hours behind UTC. 03:12 becomes 23:42 of the day before, which tests
  // the date and the half hour together.
  for (const char* zone : {"UTC0", "CET-1", "<-0330>3:30"}) {
    Outcome o = Links({"--links", "--json"}, files, zone);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    ExpectNothingWritten(o, files);
    Outcome table = Links({"--links"}, files, zone);
    JsonValue document = ReadJson(o);
    // The first character is enough to tell the three zones apart; a fourth zone would need its
    // own branch here and in the window's end below.
    std::string offset = zone[0] == 'U' ? "+00:00" : zone[0] == 'C' ? "+01:00" : "-03:30";
    ExpectTheTablesFigures(document, table.out, offset);
    EXPECT_EQ(document["window"]["end"].text, zone[0] == 'U'   ? "2026-12-23T03:12:00+00:00"
                                              : zone[0] == 'C' ? "2026-12-23T04:12:00+01:00"
                                                               : "2026-12-22T23:42:00-03:30")
        << zone;
  }
  Outcome o = Links({"--links", "--json"}, files);
  JsonValue document = ReadJson(o);
  EXPECT_EQ(document["log"].text, "binkley.log");
  EXPECT_FALSE(document["binkd"].flag);
  EXPECT_EQ(document["window"]["days"].text, "7");
  // The Unix form is the same in every zone, which makes it the one to compare with the constants.
  EXPECT_EQ(document["window"]["end_unix"].Integer(), kDec23 + 3 * kHour + 12 * kMinute);
  const JsonValue& remotes = document["remotes"];
  ASSERT_EQ(remotes.items.size(), 8u);  // the seven rows and 2:250/3 in address order
  const JsonValue& first = remotes.items[0];
  EXPECT_EQ(first["last_reading_unix"].Integer(), kDec23 - 13 * kDay + 5 * kHour);
  EXPECT_EQ(first["verdict"].text, "stale");
  // Its one reading is 13 days old, so the count within the window is 0 while the total count is
  // 1.
  EXPECT_EQ(first["readings_7d"].text, "0");
  const JsonValue& without = remotes.items[3];
  // Comparing the list of keys shows that the fields of a reading are left out altogether here,
  // and not written as null.
  EXPECT_EQ(without.order, (std::vector<std::string>{"address", "readings", "reason"}));
  EXPECT_EQ(without["address"].text, "2:250/3");
  EXPECT_EQ(without["reason"].text, "no exchange line in its sessions");
  std::vector<std::string> verdicts;
  for (const JsonValue& remote : remotes.items) verdicts.push_back(remote["verdict"].text);
  // The empty string stands for 2:250/3, whose entry has no verdict.
  EXPECT_EQ(verdicts, (std::vector<std::string>{"stale", "agrees", "agrees", "", "agrees", "disagrees",
                                                "agrees", "off_by_hours"}));
  const JsonValue& consensus = document["consensus"];
  EXPECT_EQ(consensus["offset_seconds"].text, "75");
  EXPECT_EQ(consensus["remotes"].text, "6");
  EXPECT_EQ(consensus["remotes_needed"].text, "3");
  EXPECT_EQ(consensus["agreement_seconds"].text, "10");
  // All six remotes in the window are listed, even the two whose verdict is not "agrees", because
  // the median is taken over all of them. Addresses are in numerical order, so 2:250/10 follows
  // 2:250/9.
  EXPECT_EQ(Texts(consensus["rests_on"]),
            (std::vector<std::string>{"2:250/1", "2:250/1.3", "2:250/5", "2:250/9", "2:250/10", "2:251/4"}));
  EXPECT_EQ(document["best"]["address"].text, "2:250/1");
  EXPECT_EQ(document["best"]["readings_7d"].text, "4");
}

TEST(LinksJson, BinkdNoConsensusAndNoReading) {
  Outcome o = Links({"--links", "/b", "--json"}, {{"binkd.log", BinkdLog()}});
  EXPECT_EQ(o.status, 0) << o.err;
  JsonValue document = ReadJson(o);
  EXPECT_TRUE(document["binkd"].flag);
  ExpectTheTablesFigures(document, kBinkdReport, "+00:00");
  // Each remote without a reading has its reason, in the table's words.
  std::map<std::string, std::string> reasons;
  for (const JsonValue& remote : document["remotes"].items)
    if (remote["readings"].text == "0") reasons[remote["address"].text] = remote["reason"].text;
  EXPECT_EQ(reasons,
            (std::map<std::string, std::string>{{"2:5020/7", "the session was not password protected"},
                                                {"2:5020/8", "the session did not end OK"}}));

  std::string two = Call("2:250/1", "23 Dec 03:05:00", kDec23 + 3 * kHour + 5 * kMinute, 75) +
                    Call("2:250/9", "23 Dec 03:10:00", kDec23 + 3 * kHour + 10 * kMinute, -3600);
  document = ReadJson(Links({"--links", "--json"}, {{"binkley.log", two}}));
  // With two remotes the document keeps its shape: the offset, the best remote and the verdicts
  // are null, while the count still tells how many there were.
  EXPECT_TRUE(document["consensus"]["offset_seconds"].IsNull());
  EXPECT_EQ(document["consensus"]["remotes"].text, "2");
  EXPECT_TRUE(document["best"].IsNull());
  for (const JsonValue& remote : document["remotes"].items) {
    EXPECT_TRUE(remote["verdict"].IsNull());
    // This tells a verdict written as null from one left out, as it is for a remote without a
    // reading.
    EXPECT_TRUE(remote.Has("verdict"));
  }

  // No reading: the same document, empty, and the status of the table.
  std::string sessions = Bink(':', "23 Dec 02:20:00", "Dialing 2:250/3 (555-0103)");
  o = Links({"--links", "--json"}, {{"binkley.log", sessions}});
  EXPECT_EQ(o.status, 4);
  document = ReadJson(o);
  // The window ends at the newest reading, so without one there is no end to give.
  EXPECT_TRUE(document["window"]["end"].IsNull());
  ASSERT_EQ(document["remotes"].items.size(), 1u);
  EXPECT_EQ(document["remotes"].items[0]["address"].text, "2:250/3");
  EXPECT_EQ(document["consensus"]["rests_on"].items.size(), 0u);
  EXPECT_TRUE(document["best"].IsNull());
  o = Links({"--links", "--json"}, {{"binkley.log", ""}});
  EXPECT_EQ(o.status, 4);
  // An empty log still gives a list, with nothing in it, so a reader can loop over it without a
  // special case.
  EXPECT_EQ(ReadJson(o)["remotes"].kind, JsonValue::Kind::kArray);
}

TEST(LinksJson, TheLogsNameIsEscaped) {
  const std::string name = "we\"ird\\ \x01\xe9.log";
  Outcome o = Links({"--links", name, "--json"}, {{name, kDosLog}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\"log\": \"we\\\"ird\\\\ \\u0001\\u00e9.log\""), std::string::npos) << o.out;
  EXPECT_EQ(ReadJson(o)["log"].text, name);
}

namespace {

// A line of the textfile form: "# HELP name text", "# TYPE name gauge", or
// a sample, "name{labels} value" without a timestamp.
struct MetricsFile {
  // The labels are part of the key, so two links of one metric are two entries.
  std::map<std::string, std::string> samples;  // "name{labels}" to value
  std::vector<std::string> problems;
};

// A strict reader: each metric needs one HELP with a text, then one TYPE of gauge, and after that
// its samples, none of them twice. What does not fit is collected in the problems and reading goes
// on, so one failure shows everything that is wrong.
MetricsFile ReadMetrics(const std::string& text) {
  MetricsFile file;
  std::set<std::string> helped, typed;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first, name, rest;
    words >> first;
    if (first == "#") {
      std::string kind;
      words >> kind >> name;
      std::getline(words >> std::ws, rest);
      // A good line moves on to the next one; anything else, such as a second HELP or a TYPE ahead
      // of its HELP, falls through to the problems.
      if (kind == "HELP" && !rest.empty() && helped.insert(name).second) continue;
      if (kind == "TYPE" && rest == "gauge" && helped.count(name) && typed.insert(name).second) continue;
      file.problems.push_back("comment: " + line);
      continue;
    }
    size_t brace = line.find('{'), blank = line.rfind(' ');
    // The name ends at the brace or, without labels, at the last blank. A character that is not
    // found gives the largest size there is, so the smaller of the two is the right end.
    name = line.substr(0, std::min(brace, blank));
    std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    // Whole numbers are accepted and nothing else. A decimal point or an exponent makes the line a
    // problem.
    bool number = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
    // The last blank is taken to part the value from the rest, so a time stamp after the value
    // would be read as the value. The brace would then not stand right before the blank, and the
    // line would be refused.
    bool labelsClosed = brace == std::string::npos || line[blank - 1] == '}';
    if (!typed.count(name) || !number || !labelsClosed || file.samples.count(line.substr(0, blank))) {
      file.problems.push_back("sample: " + line);
      continue;
    }
    file.samples[line.substr(0, blank)] = value;
  }
  if (!text.empty() && text.back() != '\n') file.problems.push_back("no newline at the end");
  return file;
}

// A word that cannot be a value stands for a missing sample, so a test can expect a metric to be
// left out in the same way as it expects a number.
std::string Sample(const MetricsFile& file, const std::string& key) {
  auto found = file.samples.find(key);
  return found == file.samples.end() ? "absent" : found->second;
}

// The metrics write positive numbers without the plus sign that the table has.
std::string TableOffset(const std::string& value) { return value[0] == '+' ? value.substr(1) : value; }

}  // namespace

TEST(LinksMetrics, TheTablesFiguresForAScraper) {
  std::map<std::string, std::string> files = {{"binkley.log", kDosLog}};
  Outcome o = Links({"--links", "--metrics", "links.prom"}, files);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, kDosReport);
  EXPECT_EQ(o.err, "");
  ExpectNothingWritten(o, files, {"links.prom"});
  MetricsFile metrics = ReadMetrics(o.File("links.prom"));
  EXPECT_EQ(metrics.problems, std::vector<std::string>{});
  std::vector<TableRow> rows = TableRows(kDosReport);
  for (const TableRow& row : rows) {
    std::string link = "{link=\"" + row.remote + "\"}";
    EXPECT_EQ(Sample(metrics, "merol_link_offset_seconds" + link), TableOffset(row.offset));
    // A link with no reading in the window has no sample at all; a 0 would look like a clock that
    // is exactly right.
    EXPECT_EQ(Sample(metrics, "merol_link_median_offset_seconds" + link),
              row.median == "-" ? "absent" : TableOffset(row.median));
    EXPECT_EQ(Sample(metrics, "merol_link_readings" + link), row.readings);
  }
  EXPECT_EQ(Sample(metrics, "merol_link_last_reading_timestamp_seconds{link=\"2:250/9\"}"),
            std::to_string(kDec23 + 3 * kHour + 10 * kMinute));
  // The verdict is carried by a label and the value is a constant 1.
  EXPECT_EQ(Sample(metrics, "merol_link_verdict{link=\"2:251/4\",verdict=\"off_by_hours\"}"), "1");
  EXPECT_EQ(Sample(metrics, "merol_link_verdict{link=\"1:234/7\",verdict=\"stale\"}"), "1");
  EXPECT_EQ(Sample(metrics, "merol_links_consensus_offset_seconds"), "75");
  EXPECT_EQ(Sample(metrics, "merol_links_in_window"), "6");
  EXPECT_EQ(Sample(metrics, "merol_links_newest_reading_timestamp_seconds"),
            std::to_string(kDec23 + 3 * kHour + 12 * kMinute));
  // What --consensus would take: each link's state, the set's median.
  EXPECT_EQ(Sample(metrics, "merol_link_selected{link=\"2:250/1.3\",state=\"used\"}"), "1");
  // The value is 1 for a link that is used and 0 for the others, with the reason in the state
  // label.
  EXPECT_EQ(Sample(metrics, "merol_link_selected{link=\"2:250/9\",state=\"disagrees\"}"), "0");
  EXPECT_EQ(Sample(metrics, "merol_link_selected{link=\"1:234/7\",state=\"stale\"}"), "0");
  EXPECT_EQ(Sample(metrics, "merol_link_selected{link=\"2:250/3\",state=\"no_reading\"}"), "0");
  EXPECT_EQ(Sample(metrics, "merol_links_selection_offset_seconds"), "75");
  EXPECT_EQ(Sample(metrics, "merol_links_selection_agreeing"), "4");
  EXPECT_EQ(Sample(metrics, "merol_links_selection_candidates"), "6");
  // Seven links have an offset, a count, a time and a verdict each, which makes 28. Add 6 medians,
  // 3 figures of the whole report, the states of 8 links, 2:250/3 among them, and 3 figures of the
  // selection, 48 in all. The exact number also shows that no count of unlisted links is written
  // when there are none.
  EXPECT_EQ(metrics.samples.size(), 7 * 4 + 6 + 3 + 8 + 3u);  // 1:234/7 has no median

  // On standard output in place of the table, and in the --opt=value form.
  o = Links({"--links", "--metrics=-"}, files);
  EXPECT_EQ(o.status, 0) << o.err;
  ExpectNothingWritten(o, files);
  EXPECT_EQ(ReadMetrics(o.out).samples, metrics.samples);

  // Without a consensus its families are left out whole.
  std::string two = Call("2:250/1", "23 Dec 03:05:00", kDec23 + 3 * kHour + 5 * kMinute, 75);
  o = Links({"--links", "--metrics=-"}, {{"binkley.log", two}});
  EXPECT_EQ(ReadMetrics(o.out).problems, std::vector<std::string>{});
  EXPECT_EQ(o.out.find("consensus_offset"), std::string::npos);
  EXPECT_EQ(o.out.find("merol_link_verdict"), std::string::npos);
  o = Links({"--links", "--metrics=-"}, {{"binkley.log", ""}});
  EXPECT_EQ(o.status, 4);
  // Without a reading the offsets and the newest time are left out together with their HELP and
  // TYPE lines. The three counts stay, since 0 is a true value for them.
  EXPECT_EQ(
      o.out,
      "# HELP merol_links_in_window Links last read within the 7 days, on which the consensus rests; "
      "it takes 3.\n# TYPE merol_links_in_window gauge\nmerol_links_in_window 0\n"
      "# HELP merol_links_selection_agreeing Links in the set that agrees; none is 0.\n"
      "# TYPE merol_links_selection_agreeing gauge\nmerol_links_selection_agreeing 0\n"
      "# HELP merol_links_selection_candidates Links read after the last step and within --max-age, that "
      "--consensus chooses among.\n"
      "# TYPE merol_links_selection_candidates gauge\nmerol_links_selection_candidates 0\n");
}

TEST(LinksMetrics, AFailedWriteLeavesTheOldFileWhole) {
  const std::string old = "merol_links_in_window 5\n";
  Invocation run{{"--links", "--metrics", "links.prom"}, {{"binkley.log", kDosLog}, {"links.prom", old}}};
  run.mayChange = {"links.prom"};
  run.prepare = [] {
    // The limit caps every file the process writes, so it has to lie between the length of the
    // report and that of the metrics. If either text grows or shrinks past 1500 bytes, this no
    // longer tests a failed write of the metrics alone. Going over the limit also raises SIGXFSZ,
    // which ends a process by default; the "File too large" expected below needs it ignored or
    // caught.
    struct rlimit limit = {1500, 1500};  // the table fits, the metrics do not
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, kDosReport);
  EXPECT_EQ(o.err, "Can't write links.prom.. (2)\nmerol: can't write links.prom: File too large\n");
  // The old text is still there byte for byte, and the list of entries shows that no half-written
  // file was left beside it.
  EXPECT_EQ(o.File("links.prom"), old);
  EXPECT_EQ(o.entries, (std::vector<std::string>{"binkley.log", "links.prom"}));

  // The picture fails, the metrics are still written.
  o = Links({"--links", "--svg", "none/links.svg", "--metrics", "links.prom"}, {{"binkley.log", kDosLog}});
  // One failed document is enough for status 2, but it does not stop the next from being written.
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "Can't write none/links.svg.. (2)\n"
            "merol: can't write none/links.svg: No such file or directory\n");
  EXPECT_TRUE(ReadMetrics(o.File("links.prom")).problems.empty());
}

TEST(Links, ThePictureOnStandardOutput) {
  std::map<std::string, std::string> files = {{"binkley.log", kDosLog}};
  Outcome o = Links({"--links", "--svg", "-"}, files);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  ExpectNothingWritten(o, files);  // no file named "-"
  // A search from the back that may start at position 0 only is a test of how the text begins.
  EXPECT_EQ(o.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(o.out.substr(o.out.size() - 7), "</svg>\n");
  EXPECT_EQ(o.out.find("consensus:"), std::string::npos);  // the table stays out
  EXPECT_EQ(CountOf(o.out, "<g class=\"series\""), 7);

  // --svg=FILE as --svg FILE; the table on standard output.
  Outcome named = Links({"--links", "--svg=links.svg"}, files);
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, kDosReport);
  ExpectNothingWritten(named, files, {"links.svg"});
  // The two ways of asking for the picture give the same bytes, so the checks made on standard
  // output hold for the file too.
  EXPECT_EQ(named.File("links.svg"), o.out);

  if (!HaveTool("xmllint")) {
    std::printf("xmllint is missing (libxml2-utils): the picture is not checked as XML\n");
    return;
  }
  std::string path = ::testing::TempDir() + "merol-links-out-" + std::to_string(getpid()) + ".svg";
  {
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fwrite(o.out.data(), 1, o.out.size(), out);
    std::fclose(out);
  }
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  std::remove(path.c_str());
}

TEST(Links, StandardOutputThatFails) {
  Invocation run{{"--links", "--json"}, {{"binkley.log", kDosLog}}};
  run.prepare = [] {
    // This limit works on regular files, so the test relies on the run's standard output going to
    // one. 100 bytes are fewer than the document needs. The output is not compared, as its
    // beginning may have been written before the failure.
    struct rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "Can't write standard output.. (2)\nmerol: can't write standard output: File too large\n");
}

// All of these are refused before anything is printed or written. Standard output can take one
// document, and two documents cannot share a file, as the second would replace the first. Writing
// the metrics over the log would destroy it, and that is noticed even though the log was found by
// the search and not named.
TEST(Links, ImproperDocumentsAndNames) {
  const std::string usage =
      "; usage: merol --links [mailer-log] [/b] [--json] [--svg FILE] [--metrics FILE] [--max-age=D] "
      "[--tolerance=S] [--min-links=N] (6)\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--links", "--json", "--svg", "-"},
       "merol --links: --json and --svg - both write to standard output" + usage},
      {{"--links", "--svg=-", "--metrics=-"},
       "merol --links: --svg - and --metrics - both write to standard output" + usage},
      {{"--links", "--json", "--json=yes"}, "merol --links: --json takes no value" + usage},
      {{"--links", "--svg="}, "merol --links: --svg needs a file name" + usage},
      {{"--links", "--metrics"}, "merol --links: --metrics needs a file name" + usage},
      {{"--links", "--metrics", ""}, "merol --links: --metrics needs a file name" + usage},
      {{"--links", "--metrics=binkley.log"},
       "merol --links: --metrics binkley.log is the mailer log" + usage},
      {{"--links", "--svg", "x", "--metrics=x"}, "merol --links: --svg and --metrics both name x" + usage},
      {{"--links", "--jsonx"}, "merol --links: --jsonx is no switch of --links, nor a file" + usage},
  };
  for (const Case& c : cases) {
    // The log is always present, also for the case that names it as the metrics file; a status of
    // 6 and not 2 shows that the command line is at fault.
    Outcome o = Links(c.args, {{"binkley.log", kDosLog}});
    EXPECT_EQ(o.status, 6) << c.args.back();
    EXPECT_EQ(o.out, "") << c.args.back();
    EXPECT_EQ(o.err, c.err) << c.args.back();
  }
}
