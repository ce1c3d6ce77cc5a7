// Hostile input: mailer logs of binary garbage, NUL bytes, huge lines and
// bare carriage returns; format directives in every text the command line
// gives; hextimes and numbers at and past their limits. No run may crash,
// hang or say anything but its own texts.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "support/harness.h"

namespace {

using namespace std::string_literals;

// Address the runs search for, except where a test builds its own remote from kDirectives. kStart,
// the console and log builders and the log with carriage returns inside its lines spell the same
// address out by hand, so a change here has to be carried into each of them.
const std::string kRemote = "2:250/1";

// The line with the address is what the search finds; the reading comes from an exchange line
// after it. A log with this line but no usable exchange line ends a run with 3, a log without the
// address ends it with 4.
const std::string kStart = "+ 23 Dec 03:30:01 BINK Remote 2:250/1, Fido Hub\n";
// Ours stands before the slash, theirs after it, and the change is theirs minus ours: 6b2aa3d4 -
// 6b2aa3d0 = 4. The change is added to the clock, not to either hextime, so the new time is
// 1797996753 + 4 = 1797996757.
const std::string kExchange = ": 23 Dec 03:30:02 BINK Merol: 6b2aa3d0 / 6b2aa3d4\n";
// Has to stay below the two strings it joins: constants at namespace scope are initialised in the
// order they are written, and joining them earlier would read strings not yet built.
const std::string kSession = kStart + kExchange;

// The console of a /n run over kSession's reading: ours 1797956560, them
// 1797956564, 4 seconds forward, with the exchange text as shown.
std::string NoWriteConsole(const std::string& shown = "6b2aa3d0 / 6b2aa3d4") {
  // The same stamp opens and closes the text because a /n run leaves the clock where it was. For
  // the same reason the verified time is the old 1797996753 and not the new time shown just above
  // it.
  return kBanner + kHarnessStamp +
         "\nSeconds elapsed since 0 GMT = 1797996753\n"
         "\nLast Merol: " +
         shown +
         "\n"
         "\nSeconds since 1970 <ours> = 1797956560 (6b2aa3d0)"
         "\nSeconds since 1970 <them> = 1797956564 (6b2aa3d4)\n"
         "\nDifference from remote's clock = 4 seconds (more)\n"
         "\nNewtime = 1797996757\n"
         "Verifying 1797996753\n"
         "\nCMOS clock NOT updated .. NoWrite switch ON\n" +
         kHarnessStamp;
}

// The expected activity log of the same run. /d adds one line straight after the header and
// changes nothing else. The parentheses around the conditional are needed, since + binds tighter
// than ?: and would otherwise take the header into the condition.
std::string NoWriteLog(bool dosCopy, const std::string& shown = "6b2aa3d0 / 6b2aa3d4") {
  return kLogHeader + (dosCopy ? "* Dos level Copy\n" : "") +
         "# Look in  - binkley.log\n# Look for - 2:250/1\n+ Search object found 1 time\n"
         "# Merol: (" +
         shown +
         ")\n"
         "+ Add 4 seconds to 1797996753\n"
         "- NoWrite ON - no update (0)\n" +
         kLogEnd;
}

// The count covers ended lines and full 254-character pieces of longer ones; a last piece that is
// neither full nor ended is not counted. 1000 NUL bytes are three pieces of 254 and 238 bytes left
// over, so 3 is expected.
std::string NotFoundConsole(size_t lines) {
  return kBanner + "Couldn't find 2:250/1\nIn searching through " + std::to_string(lines) +
         " lines of binkley.log (4)\n";
}

// Unlike the console, the activity log does not give the number of lines searched. One function
// therefore fits every not-found case, whatever the size of its log.
std::string NotFoundLog(bool dosCopy) {
  return kLogHeader + (dosCopy ? "* Dos level Copy\n" : "") +
         "# Look in  - binkley.log\n# Look for - 2:250/1\n! Search failed on 2:250/1\n" + kLogEnd;
}

// Bytes of every value but the end-of-file mark, the newline and the
// carriage return, from a fixed seed: the same garbage every run.
std::string Garbage(size_t size, uint32_t seed) {
  // Grown byte by byte until the size is reached, because rejected values add nothing and the
  // number of rounds is not known beforehand. The result holds NUL bytes, so its length must be
  // taken from size() and never from a C string function.
  std::string bytes;
  while (bytes.size() < size) {
    // Unsigned arithmetic wraps at 32 bits by definition, which makes the sequence the same on
    // every platform.
    seed = seed * 1103515245u + 12345u;
    // Takes bits 23 to 30 of the state. The low bits of such a generator repeat after very few
    // steps, so using them would give a short pattern instead of garbage.
    char c = static_cast<char>(seed >> 23);
    if (c != '\x1a' && c != '\n' && c != '\r') bytes += c;
  }
  return bytes;
}

// Garbage broken into lines of up to 300 bytes.
std::string GarbageLines(size_t size, uint32_t seed) {
  std::string text = Garbage(size, seed);
  // Newlines overwrite bytes, so the size stays as asked. The step is 97 to 299: from 97 it is 97
  // + 97 = 194, giving 291, and from there 97 + 88 = 185, giving 476. Some lines therefore pass
  // the 254-character piece and others stay within it.
  for (size_t at = 97; at < text.size(); at += 97 + at % 203) text[at] = '\n';
  return text;
}

struct LogCase {
  std::string name;
  std::string (*log)();  // binkley.log, made only when the case runs: some are big
  int status;
  std::string out;  // the console of the block copy; /d gives the same
  std::string (*activityLog)(bool dosCopy);
  std::string err = "";  // both ways the same
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of LogCase.
// Without it a failing case would be printed as the raw bytes of the structure.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class HostileLog : public testing::TestWithParam<LogCase> {};

// Both ways of copying, each compared whole.
TEST_P(HostileLog, ReadLikeAnyLog) {
  const LogCase& c = GetParam();
  for (bool dosCopy : {false, true}) {
    SCOPED_TRACE(dosCopy ? "/d" : "block copy");
    Invocation run{{kRemote, "/n", "/L"}, {{"binkley.log", c.log()}}};
    if (dosCopy) run.args.push_back("/d");
    Outcome o = RunMerol(run);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.Log(), c.activityLog(dosCopy));
  }
}

std::string NoWriteLogPlain(bool dosCopy) { return NoWriteLog(dosCopy); }
std::string NoWriteLogCutAtNul(bool dosCopy) { return NoWriteLog(dosCopy, "6b2aa3d0 "); }

// 10485760 characters without a newline: 41282 full pieces of 254 make 10485628, and the 132 left
// over are not counted. That is where the 41282 expected of OneLineOfTenMegabytes comes from.
std::string TenMegabytes() { return Repeat("x", 10 * 1024 * 1024); }

INSTANTIATE_TEST_SUITE_P(
    Content, HostileLog,
    testing::Values(
        // NUL is a character like any other; printed, the text ends there.
        LogCase{"NulBytes",
                []() -> std::string {
                  return "\0\0"s + kStart + "\0\n\0\0\0\n"s + ": BINK Merol: 6b2aa3d0 \0/ 6b2aa3d4\n"s;
                },
                0, NoWriteConsole("6b2aa3d0 "), NoWriteLogCutAtNul},
        LogCase{"OnlyNulBytes", []() -> std::string { return Repeat("\0"s, 1000); }, 4, NotFoundConsole(3),
                NotFoundLog},
        LogCase{
            "GarbageAroundTheSession",
            []() -> std::string { return GarbageLines(50000, 1) + "\n" + kSession + GarbageLines(50000, 2); },
            0, NoWriteConsole(), NoWriteLogPlain},
        // 254-character pieces: three whole ones and ten characters.
        LogCase{"GarbageWithoutNewline", []() -> std::string { return Garbage(254 * 3 + 10, 3); }, 4,
                NotFoundConsole(3), NotFoundLog},
        LogCase{"OneLineOfTenMegabytes", []() -> std::string { return TenMegabytes(); }, 4,
                NotFoundConsole(41282), NotFoundLog},
        LogCase{"SessionStartingTenMegabytes",
                []() -> std::string {
                  return kStart.substr(0, kStart.size() - 1) + TenMegabytes() + "\n" + kExchange;
                },
                0, NoWriteConsole(), NoWriteLogPlain},
        LogCase{"SessionAfterTenMegabytes", []() -> std::string { return TenMegabytes() + "\n" + kSession; },
                0, NoWriteConsole(), NoWriteLogPlain},
        // Carriage returns are dropped, wherever they stand, in a log whose
        // first line ends in a line feed (or a carriage return and one).
        LogCase{"LinesOfCarriageReturnsOnly",
                []() -> std::string {
                  return Repeat("\r\r\r\n", 1000) + Repeat("\r", 100000) + WithCrLf(kSession);
                },
                0, NoWriteConsole(), NoWriteLogPlain},
        LogCase{"CarriageReturnsInsideTheLines",
                []() -> std::string {
                  return "+ 23 Dec 03:30:00 BINK Begin\r\n+ 2:2\r\r50/1\r\n: BINK Merol:\r 6b2aa3d0 /\r "
                         "6b2aa3d4\r\n";
                },
                0, NoWriteConsole(), NoWriteLogPlain},
        // A log whose first line ends in a carriage return alone ends each
        // line so.
        LogCase{"CarriageReturnsOnly", []() -> std::string { return Repeat("\r", 100000); }, 4,
                NotFoundConsole(100000), NotFoundLog},
        LogCase{"LinesEndedByCarriageReturns",
                []() -> std::string {
                  std::string log = kSession;
                  for (char& c : log) c = c == '\n' ? '\r' : c;
                  return log;
                },
                0, NoWriteConsole(), NoWriteLogPlain},
        // The data ends before the first end-of-file mark, and when the mark
        // is not the file's last byte, stderr says so.
        LogCase{"EndOfFileMarkFirst", []() -> std::string { return "\x1a" + kSession; }, 4,
                NotFoundConsole(0), NotFoundLog,
                "merol: binkley.log: the data ends at a code 26 at byte 0; " +
                    std::to_string(kSession.size()) + " bytes after it are not read\n"},
        LogCase{"EndOfFileMarkAfterCarriageReturns", []() -> std::string { return "\r\r\r\x1a" + kSession; },
                4, NotFoundConsole(3), NotFoundLog,
                "merol: binkley.log: the data ends at a code 26 at byte 3; " +
                    std::to_string(kSession.size()) + " bytes after it are not read\n"},
        LogCase{"EndOfFileMarkLast", []() -> std::string { return WithCrLf(kSession) + "\x1a"; }, 0,
                NoWriteConsole(), NoWriteLogPlain}),
    [](const testing::TestParamInfo<LogCase>& param) { return param.param.name; });

// ---------------------------------------------------------------------------
// Format directives in every text of the command line are shown as typed.

const std::string kDirectives = "%s%n%x%p%%%99999d%*d%ls";

TEST(FormatDirectives, ShownLiterallyInEveryText) {
  // Each text gets its own first letter, so one printed in the place of another fails the
  // comparison although the directives are the same.
  const std::string remote = "R" + kDirectives, other = "O" + kDirectives, end = "E" + kDirectives,
                    stop = "S" + kDirectives, keyword = "K" + kDirectives + ":",
                    log = "M" + kDirectives + ".log", activity = "L" + kDirectives + ".log";
  // The remote and the keyword have to match in the log as well as print literally. The /o text
  // does not occur in the log, so the run succeeds on the remote alone, and the activity log names
  // only the remote after "Timeset on".
  Invocation run{{remote, log, "/o" + other, "/e" + end, "/x" + stop, "/*" + keyword, "/L" + activity, "/n"},
                 {{log, "+ Remote " + remote + "\n: BINK " + keyword + " 6b2aa3d0 / 6b2aa3d4\n"}}};
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, kBanner + kHarnessStamp +
                       "\nSeconds elapsed since 0 GMT = 1797996753\n"
                       "\nLast " +
                       keyword +
                       " 6b2aa3d0 / 6b2aa3d4\n"
                       "\nSeconds since 1970 <ours> = 1797956560 (6b2aa3d0)"
                       "\nSeconds since 1970 <them> = 1797956564 (6b2aa3d4)\n"
                       "Session end search string  = \"" +
                       end +
                       "\"\n"
                       "Session stop search string = \"" +
                       stop +
                       "\"\n"
                       "\nDifference from remote's clock = 4 seconds (more)\n"
                       "\nNewtime = 1797996757\n"
                       "Verifying 1797996753\n"
                       "\nCMOS clock NOT updated .. NoWrite switch ON\n" +
                       kHarnessStamp);
  EXPECT_EQ(o.Log(activity),
            kLogHeader + "# Look in  - " + log + "\n# Look for - " + remote + "\n& Look for - " + other +
                "\n* EndSearch on  \"" + end + "\"\n@ StopSearch on \"" + stop +
                "\"\n+ Search objects found 1 time\n+ Timeset on " + remote + "\n# " + keyword +
                " 6b2aa3d0 / 6b2aa3d4\n+ Add 4 seconds to 1797996753\n"
                "- NoWrite ON - no update (0)\n" +
                kLogEnd);
}

TEST(FormatDirectives, ShownLiterallyInTheFailureTexts) {
  const std::string remote = "R" + kDirectives, other = "O" + kDirectives, log = "M" + kDirectives + ".log",
                    keyword = "K" + kDirectives + ":", activity = "L" + kDirectives + ".log";
  // The last member is left out where stderr must stay empty. Aggregate initialisation then makes
  // it an empty string, so err has to remain last.
  struct Failure {
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    int status;
    std::string out, log;
    std::string err;  // a file's failure names it on stderr, as typed
  };
  const std::string missing = ": No such file or directory\n";
  // Each entry reaches another failure text. In the one with status 5, the log gives 1/2 and
  // lastclok.fil already holds 2, the same time of the remote, so there is nothing new to set.
  // With /d the console names the copy, mrolAA.AAA, while stderr names the log as typed. In the
  // last entry the activity log itself cannot be opened: the run stops before the banner, and the
  // expected log is empty.
  const Failure failures[] = {
      {{remote, log, "/o" + other, "/L" + activity},
       {{log, "nothing\n"}},
       4,
       kBanner + "Couldn't find " + remote + "\nCouldn't find " + other +
           "\nIn searching through 1 lines of " + log + " (4)\n",
       kLogHeader + "# Look in  - " + log + "\n# Look for - " + remote + "\n& Look for - " + other +
           "\n! Search failed on " + remote + "\n! Search failed on " + other + " (4)\n" + kLogEnd},
      {{remote, log, "/*" + keyword, "/L" + activity},
       {{log, "+ " + remote + "\n"}},
       3,
       kBanner + "No " + keyword + " <hextime> / <hextime> for " + remote + " in " + log + " (3)\n",
       kLogHeader + "# Look in  - " + log + "\n# Look for - " + remote + "\n! No exchange line for " +
           remote + " (3)\n" + kLogEnd},
      {{remote, log, "/L" + activity},
       {{log, "+ " + remote + "\n Merol: 1/2\n"}, {"lastclok.fil", "2"}},
       5,
       kBanner + "No updateable session with " + remote + "\nLast Merol: (2) update.. (5)\n",
       kLogHeader + "# Look in  - " + log + "\n# Look for - " + remote +
           "\n# lastclok from GMT 2\n- No update session with " + remote + "\n# ElvlXit status (5)\n" +
           kLogEnd},
      {{remote, log, "/L" + activity},
       {},
       2,
       kBanner + "Can't open " + log + ".. (2)\n",
       kLogHeader + "! Open failed on " + log + " (2)\n" + kLogEnd,
       "merol: can't open " + log + missing},
      {{remote, log, "/d", "/L" + activity},
       {},
       2,
       kBanner + "Can't open mrolAA.AAA.. (2)\n",
       kLogHeader + "* Dos level Copy\n! Open failed on mrolAA.AAA (2)\n" + kLogEnd,
       "merol: can't open " + log + missing},
      {{remote, "/Lnodir/" + activity},
       {},
       2,
       "Can't open nodir/" + activity + " (2)..\n",
       "",
       "merol: can't open nodir/" + activity + missing},
  };
  for (const Failure& f : failures) {
    // Three entries share status 2, so for those the trace alone does not tell which one failed;
    // the texts compared below do.
    SCOPED_TRACE(f.status);
    Outcome o = RunMerol({f.args, f.files});
    EXPECT_EQ(o.status, f.status);
    EXPECT_EQ(o.out, f.out);
    EXPECT_EQ(o.err, f.err);
    EXPECT_EQ(o.Log(activity), f.log);
  }
}

// ---------------------------------------------------------------------------
// Hextimes past their limits, with signs and prefixes.

std::string ReadingLines(int32_t ours, int32_t them) {
  // Large enough for the longest result: with two values of eleven characters and two of eight hex
  // digits the text has 103 characters and a closing NUL.
  char text[160];
  std::snprintf(text, sizeof text,
                "\nSeconds since 1970 <ours> = %" PRId32 " (%" PRIx32
                ")\nSeconds since 1970 <them> = %" PRId32 " (%" PRIx32 ")\n",
                ours, static_cast<uint32_t>(ours), them, static_cast<uint32_t>(them));
  return text;
}

struct HextimeCase {
  std::string name;
  std::string text;  // after the keyword
  // Signed 32-bit values as the run should show them, after clamping or wrapping, which need not
  // equal the number written in the text.
  int32_t ours, them;
  std::string difference;  // the difference line, or the synchronized ending
  std::string shown = "";  // the exchange text as shown, when not the whole text
};

void PrintTo(const HextimeCase& c, std::ostream* os) { *os << c.name << " " << c.text; }

class Hextimes : public testing::TestWithParam<HextimeCase> {};

TEST_P(Hextimes, ReadAsTheirDigitsSay) {
  const HextimeCase& c = GetParam();
  // A record of 5, so that a reading of zeros is no "nothing new".
  Invocation run{{kRemote, "/n"},
                 {{"binkley.log", kStart + ": BINK Merol: " + c.text + "\n"}, {"lastclok.fil", "5"}}};
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, 0);
  // Ours around 1970 is an old reading, told as such; -2^31 lies ahead of
  // our clock in 32 bits.
  EXPECT_EQ(o.err, c.ours != INT32_MIN ? "merol: the reading from 2:250/1 is 20810 d 3 h old\n" : "");
  std::string shown = c.shown.empty() ? c.text : c.shown;
  std::string expected = "\nLast Merol: " + shown + "\n" + ReadingLines(c.ours, c.them) + c.difference;
  EXPECT_NE(o.out.find(expected), std::string::npos) << o.out;
}

// kForty0 holds only 39 zeros: the digit each case appends is the fortieth. kFortyF is forty
// digits by itself.
const std::string kForty0 = Repeat("0", 39), kFortyF = Repeat("f", 40);
const std::string kSynchronized = "\nWow! Both clocks are syncronized! (0)\n";

INSTANTIATE_TEST_SUITE_P(
    Limits, Hextimes,
    testing::Values(
        HextimeCase{"EightDigits", "00000001/ffffffff", 1, -1,
                    "\nDifference from remote's clock = 2 seconds (less)\n"},
        HextimeCase{"EightDigitsTooBig", "1/7fffffff", 1, INT32_MAX,
                    "\nDifference from remote's clock = 2147483646 seconds (more)\n"},
        // The text area holds 59 characters from the keyword on; what it cuts
        // off after a whole hextime is not read.
        HextimeCase{"CutAtTheTextArea", "1/12345678" + Repeat(" ", 45) + "tail", 1, 0x12345678,
                    "\nDifference from remote's clock = 305419895 seconds (more)\n",
                    "1/12345678" + Repeat(" ", 41)},
        HextimeCase{"Signs", "+1/-1", 1, -1, "\nDifference from remote's clock = 2 seconds (less)\n"},
        HextimeCase{"Prefixes", "0x10/0X20", 16, 32,
                    "\nDifference from remote's clock = 16 seconds (more)\n"},
        HextimeCase{"SignsAndPrefixes", "-0x10/+0XfF", -16, 255,
                    "\nDifference from remote's clock = 271 seconds (more)\n"},
        HextimeCase{"SmallestNegated", "-80000000/80000000", INT32_MIN, INT32_MIN, kSynchronized}),
    [](const testing::TestParamInfo<HextimeCase>& param) { return param.param.name; });

// No digit after the prefix or the sign, or a hextime not whole (more than
// eight digits, another character run on): no exchange line at all.
TEST(Hextimes, WithoutDigitsOrNotWholeAreNoExchangeLine) {
  for (const std::string& text : {"0x/0xg"s, "--1/+-1"s, "- 1/+ 1"s, kForty0 + "1/2", "1/" + kForty0 + "2",
                                  "1/" + kFortyF, "-" + kFortyF + "/1", "1/" + kForty0 + "00123456789abc",
                                  "0x0x1/0X0X2"s, "6b2aa3d0\0 / 6b2aa3d4"s, "6b2aa3d0 / 6b2aa3d4\0"s}) {
    Outcome o = RunMerol({{kRemote, "/n"}, {{"binkley.log", kStart + ": BINK Merol: " + text + "\n"}}});
    EXPECT_EQ(o.status, 3) << text;
    EXPECT_EQ(o.out, kBanner + "No Merol: <hextime> / <hextime> for 2:250/1 in binkley.log (3)\n") << text;
  }
}

// ---------------------------------------------------------------------------
// Offsets and limits at the 32-bit extremes. Runs that set the clock are
// checked by the harness: moved by the change shown, the record holding them.

struct ExtremeCase {
  std::string name;
  std::vector<std::string> switches;
  std::string exchange;  // ours / them
  // In the cases below, 8 goes with a clock that was set, 0 with a change held back by /n or by a
  // limit, and 9 with a change the system refused.
  int status;
  std::vector<std::string> lines;  // in this order on the console
  // Members are filled by position, so a case that expects a text on stderr has to repeat this
  // default before it.
  int64_t clock = 1797996753;
  std::string err = "";
};

void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << c.name; }

class Extremes : public testing::TestWithParam<ExtremeCase> {};

TEST_P(Extremes, ShownAndAppliedIn32Bits) {
  const ExtremeCase& c = GetParam();
  Invocation run{{kRemote}, {{"binkley.log", kStart + ": BINK Merol: " + c.exchange + "\n"}}};
  // The switches follow the remote. No /n is added here, so a case without it, and not stopped by
  // a limit, really sets the clock.
  run.args.insert(run.args.end(), c.switches.begin(), c.switches.end());
  run.clock = c.clock;
  Outcome o = RunMerol(run);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(o.err, c.err);
  size_t at = 0;
  for (const std::string& line : c.lines) {
    size_t found = o.out.find(line, at);
    EXPECT_NE(found, std::string::npos) << "\"" << line << "\" not in order in\n" << o.out;
    // Moves past the whole match, closing newline included, so a next line that begins with a
    // newline needs one of its own. After a miss the position stays, and the remaining lines are
    // still looked for.
    if (found != std::string::npos) at = found + line.size();
  }
}

const std::string kAt2038 = "Jan 19 03:30:48 2038\n";
// A reading of the first seconds of 1970 is told as old.
const std::string kAncient = "merol: the reading from 2:250/1 is 20810 d 3 h old\n";

INSTANTIATE_TEST_SUITE_P(
    Numbers, Extremes,
    testing::Values(
        // them + 2147483647 wraps: the clock would go back to 1958, which the
        // system refuses.
        ExtremeCase{"LargestAddOffset",
                    {"/a2147483647"},
                    "6b2aa3d0/6b2aa3d4",
                    9,
                    {"\nSeconds since 1970 <them> = -349527085 (eb2aa3d3)\n",
                     "\nDifference from remote's clock = 2147483645 seconds (less)\n",
                     "TZ/DST adjustment - 2147483647 (more)\n", "\nNewtime = -349486892\n",
                     "\nCMOS clock NOT updated .. can't set the clock: Invalid argument (9)\n"},
                    1797996753,
                    "merol: can't set the clock: Invalid argument\n"},
        ExtremeCase{"SmallestSubtractOffset",
                    {"/s-2147483648", "/n"},
                    "6b2aa3d0/6b2aa3d4",
                    0,
                    {"\nSeconds since 1970 <them> = -349527084 (eb2aa3d4)\n",
                     "\nDifference from remote's clock = 2147483644 seconds (less)\n",
                     "TZ/DST adjustment - -2147483648 (less)\n"}},
        // Offsets that cancel in 32 bits: the change is the log's own.
        ExtremeCase{"OffsetsThatWrapToNothing",
                    {"/a2147483647", "/s-2147483649"},
                    "6b2aa3d0/6b2aa3d4",
                    8,
                    {"\nSeconds since 1970 <them> = 1797956564 (6b2aa3d4)\n",
                     "\nDifference from remote's clock = 4 seconds (more)\n",
                     "TZ/DST adjustment - 2147483647 (less)\n2147483647 (more)\n", "\nNewtime = 1797996757\n",
                     "Verifying 1797996758\n"},
                    1797996753,
                    "merol: /s-2147483649 is out of range and reads as 2147483647\n"},
        ExtremeCase{"LargestLimitsAllow",
                    {"/m2147483647", "/]2147483647", "/[2147483647"},
                    "6b2aa3d0/6b2aa3d4",
                    8,
                    {"Maximum change allowed (2147483647)\n", "Verifying 1797996758\n"}},
        ExtremeCase{"SmallestLimitsStop",
                    {"/m-2147483648", "/]-2147483648"},
                    "6b2aa3d0/6b2aa3d4",
                    0,
                    {"Maximum change allowed (-2147483648)\n", "MAX(+) difference exceeded by -2147483644\n",
                     "\nMAX(+/-) difference exceeded by -2147483644\n",
                     "\nCMOS clock NOT updated .. NoWrite switch ON\n"},
                    1797996753,
                    "merol: clock not stepped by +4 s from 2:250/1: exceeds /]-2147483648 and exceeds "
                    "/m-2147483648\n"},
        // Accepted, and applied: the clock goes 68 years forward, to 2095.
        ExtremeCase{"DifferenceAtItsLimit",
                    {"/]2147483646"},
                    "1/7fffffff",
                    8,
                    {"\nDifference from remote's clock = 2147483646 seconds (more)\n",
                     "\nNewtime = -349486897\n", "Verifying -349486896\n"},
                    1797996753,
                    kAncient},
        ExtremeCase{"LargestDifferenceOneOverItsLimit",
                    {"/]2147483646", "/m2147483646"},
                    "0/7fffffff",
                    0,
                    {"MAX(+) difference exceeded by 1\n", "\nMAX(+/-) difference exceeded by 1\n",
                     "\nCMOS clock NOT updated .. NoWrite switch ON\n"},
                    1797996753,
                    kAncient +
                        "merol: clock not stepped by +2147483647 s from 2:250/1: exceeds /]2147483646 and "
                        "exceeds /m2147483646\n"},
        // A difference of -2^31 stands for 2^31 seconds: beyond every limit.
        // Past 2038 the clock would otherwise go back to 1970.
        ExtremeCase{"HalfTheRangeBackPastEveryLimit",
                    {"/m2147483647", "/[0"},
                    "800003e8/000003e8",
                    0,
                    {kAt2038, "\nDifference from remote's clock = -2147483648 second (less)\n",
                     "Maximum change allowed (2147483647)\n", "MAX(-) difference exceeded by -2147483648\n",
                     "\nMAX(+/-) difference exceeded by 1\n", "Verifying -2147482648\n",
                     "\nCMOS clock NOT updated .. NoWrite switch ON\n" + kAt2038},
                    2147484648,
                    "merol: clock not stepped by -2147483648 s from 2:250/1: exceeds /[0 and exceeds "
                    "/m2147483647\n"},
        ExtremeCase{"HalfTheRangeBackPastALimitOfNothing",
                    {"/m0"},
                    "800003e8/000003e8",
                    0,
                    {"\nMAX(+/-) difference exceeded by -2147483648\n",
                     "\nCMOS clock NOT updated .. NoWrite switch ON\n"},
                    2147484648,
                    "merol: clock not stepped by -2147483648 s from 2:250/1: exceeds /m0\n"},
        // Without a limit it is applied as the 32-bit arithmetic says.
        ExtremeCase{"HalfTheRangeBack",
                    {},
                    "800003e8/000003e8",
                    8,
                    {"\nNewtime = 1000\n", "Verifying 1001\n"},
                    2147484648}),
    [](const testing::TestParamInfo<ExtremeCase>& param) { return param.param.name; });

}  // namespace
