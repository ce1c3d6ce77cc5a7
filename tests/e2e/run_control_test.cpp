// Run control up to the mailer log stage:
// the screens, the free-memory check, the switch passes' refusals, /L, the
// stamp and the choice of the mailer log. Most runs end early, at a missing
// mailer log (2) or at a log without the remote (4).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/harness.h"

namespace {

// One character on the screen but three bytes in UTF-8, so it is a string for Repeat to copy and
// not a char.
const std::string kBoxRule = "\u2500";  // PC code 196

// Ends without a line feed. The three screens built from it go on differently after its last line,
// and each adds its own.
const std::string kUsage =
    "Usage - Merol [zone:node/net] [logfile] [-q] [-e<End>] [-l<Mrol.log>\n"
    "\n"
    "Only the first parameter must be supplied.  Example: Merol 2:250/1\n"
    "If [logfile] isn't specified Merol will search the current directory\n"
    "for BINKLEY.LOG,  MAILER.LOG,  FD.LOG and MAX.LOG, in that order. If\n"
    "the logfile can't be found or the Merol: <hextime> / <hextime> isn't\n"
    "present in the specific logfile Merol will abort with an appropriate\n"
    "errorlevel. Otherwise, your CMOS clock will be updated to match that\n"
    "of the specified remote system if any update is required.\n"
    "\n"
    "Merol errorlevel exit values\n"
    "0 - No runtime errors\n"
    "1 - Remote's search string missing from command line\n"
    "2 - Logfile couldn't be found\n"
    "3 - Merol: <hextime> / <hextime> for remote not in log\n"
    "4 - Remote search_string wasn't found in log\n"
    "5 - No NEW Merol: from remote found in log\n"
    "6 - Improper command line syntax\n"
    "7 - Not enough memory to run Merol\n"
    "8 - CMOS clock updated";

// The heading has nine rules before its text and eight after it. Like kUsage it ends without a
// line feed, which kSecondPage supplies.
const std::string kSwitchList = Repeat(kBoxRule, 9) + " Command line switches (preceded by / or - ) " +
                                Repeat(kBoxRule, 8) +
                                "\n"
                                "/q  quiet mode   (no video output)\n"
                                "/L<merol.log> or any name you choose - /L defaults to merol.log\n"
                                "/n  NoWrite mode (CMOS time will not be updated)\n"
                                "/o<secondary_search_object> Merol can search for two remote_IDs\n"
                                "/y  same day or later safety switch for event sensitive systems\n"
                                "/t  same day or earlier safety switch for event sensitivity\n"
                                "/a3600 Adds 1 hour to the remote's time for time zone adjustment\n"
                                "/s7200 Subtracts two hours from remote's time for the same reason\n"
                                "/m3500 Remote's acceptable limit difference, otherwise no change\n"
                                "/d  Uses dos command processor to copy files while in operation\n"
                                "/e<endsrch>  Commandline session search limit object\n"
                                "/x<stopsrch>  Additional session search limit object\n"
                                "/*<merol_word> Alternate keyword other than \" Merol: \"\n"
                                "/[3500 Maximum allowable CMOS clock advance - /s<val> + /a<val>\n"
                                "/]3500 Maximum allowable CMOS clock reverse + /s<val> - /a<val>\n"
                                "/@- optional delimeter defined between Merol: hextime-hextime";

// The banner stands here again, so a screen of two pages shows it twice. Objects at namespace
// scope in one file are initialised in the order of their definitions, so this must stay above the
// three screens that are built from it.
const std::string kSecondPage = kBanner + kSwitchList + "\n";
// Carries its status at the very end, after the second page, and has its own prompt, "MORE" with a
// degree sign.
const std::string kHelpScreen = kBanner + kUsage + "\n" + "\nMORE \u00b0 " + kSecondPage + "\n(6)\n";
// The same two pages as the help screen, and status 6 as well, but "(6)" stands between the pages,
// the prompt is "More" and nothing follows the second page. A test that confuses the two screens
// therefore fails on the text, not on the status.
const std::string kSyntaxScreen = kBanner + kUsage + "\n(6)\n" + "\nMore" + kSecondPage;
// Takes the prompt of the syntax screen and the closing status line of the help screen, here with
// 1.
const std::string kMissingRemoteScreen = kBanner + kUsage + "\n" + "\nMore" + kSecondPage + "\n(1)\n";

// --help: the Unix help, whole.
const std::string kUnixHelp =
    "Usage: merol <remote> [mailer-log] [switch ...]\n"
    "       merol --consensus [mailer-log] [switch ...]\n"
    "       merol --links [mailer-log] [/b] [--svg FILE]\n"
    "       merol --help | --version\n"
    "\n"
    "Sets the system clock from the last session with <remote> in the mailer\n"
    "log. <remote> is its ID as the mailer logs it, usually zone:net/node, with\n"
    "\"_\" for a blank. The mailer log is argument 2, or else binkley.log,\n"
    "mailer.log, fd.log or max.log in the current directory (binkd.log with /b).\n"
    "With --consensus the links of the log that agree set it, as chrony selects\n"
    "its sources: the largest set whose offsets, each give or take the\n"
    "tolerance, share a point, holding more than half of the links read within\n"
    "--max-age and at least --min-links; the change is its median.\n"
    "\n"
    "Switches: \"/\" or \"-\" and one character, the value directly behind it.\n"
    "  /q         quiet: nothing on the console\n"
    "  /L<name>   append an activity log to <name> (default MEROL.LOG)\n"
    "  /n         no write: decide and report, but leave the clock alone\n"
    "  /o<id>     a second remote ID to search for\n"
    "  /y         same day or later: never set the clock back into yesterday\n"
    "  /t         same day or earlier: never set the clock forward into tomorrow\n"
    "  /a<s>      add <s> seconds to the remote's time (zone adjustment)\n"
    "  /s<s>      subtract <s> seconds from the remote's time\n"
    "  /m<s>      refuse a change of more than <s> seconds either way\n"
    "  /[<s>      refuse a change back of more than <s> seconds\n"
    "  /]<s>      refuse a change forward of more than <s> seconds\n"
    "  /d         make the working copy with cp\n"
    "  /e<text>   a further text that ends a session in the log\n"
    "  /x<text>   another text that ends a session\n"
    "  /*<word>   the exchange keyword, in place of \" Merol: \"\n"
    "  /@<c>      the delimiter between the two hextimes, in place of \"/\"\n"
    "  /b         binkd log mode: read the remote's clock from its TIME lines\n"
    "  --max-age=DURATION\n"
    "             apply no reading older than DURATION (90m, 24h, 2d; 24h with\n"
    "             --consensus)\n"
    "  --tolerance=SECONDS, --min-links=N\n"
    "             with --consensus and --links: how far apart links agree\n"
    "             (10), and how many make a consensus (3)\n"
    "\n"
    "  --links    show how every remote's clock stands, to choose the one to\n"
    "             name; only reads the mailer log\n"
    "  --svg FILE with --links: also draw the offsets into the picture FILE\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Exit status (compare for equality):\n"
    "  0  nothing to do: the clocks agree, or the change was withheld\n"
    "  1  no remote ID on the command line\n"
    "  2  a file could not be opened, read or written, or lastclok.lck stayed locked\n"
    "  3  sessions with the remote were found, but none with a reading; with\n"
    "     --consensus, no links agree\n"
    "  4  no session with the remote in the mailer log\n"
    "  5  nothing new: the last reading was applied already, taken before the\n"
    "     last step, or older than --max-age\n"
    "  6  improper command line, a DOS screen, or no free working copy name\n"
    "  7  not enough memory\n"
    "  8  the clock was set\n"
    "  9  the clock could not be set\n"
    "\n"
    "Files, in the current directory:\n"
    "  lastclok.fil    the remote time last applied\n"
    "  clocksteps.txt  the steps merol made, so that no reading older is applied\n"
    "  lastclok.lck    the lock that lets one run at a time decide and set\n"
    "  MEROL.LOG       the activity log of /L\n"
    "\n"
    "The DOS screens stay: \"merol -\" shows the switch screen and \"merol /?\"\n"
    "or \"merol /h\" the help screen. See " +
    kManual + " for the whole story.\n";
// The activity log's run header opens with the same "Merol 0.C", spelt out in NoMailerLogEntry and
// in several tests below, so a new version has to change those places too.
const std::string kVersion = "Merol 0.C (merol 0.12)\n";

// A mailer log without the remote: the run ends with 4 right after the search.
const std::string kTinyLog = "+ 23 Dec 03:00:00 BINK Begin, BinkleyTerm for Linux\n";
// A log that has a session with the remote: a run that reads it does not end with 4.
const std::string kRemoteLog =
    "* 23 Dec 03:05:33 BINK Session with 2:250/1 Harbour Light BBS\n"
    "* 23 Dec 03:05:40 BINK End of session with 2:250/1\n";

// NotFound.Log is the name shown when none of the four default names is there. It stands where a
// real name would stand, so the same message serves a mailer log that was named and is missing.
const std::string kNoMailerLog = "Can't open NotFound.Log.. (2)\n";
const char* const kRemote = "2:250/1";
// Tests that leave run.clock alone still expect kStamp, so this has to equal the harness's default
// clock, and kStamp has to be changed along with it. Into the day it is 12753 seconds: 3 hours
// (10800), 32 minutes (1920) and 33 seconds.
const int64_t kClock = 1797996753;  // Wed 2026-12-23 03:32:33 UTC
// A plain pointer, as kRemote is. C++ cannot add two of these or a literal and a pointer, so sums
// that begin with a literal wrap it in std::string first.
const char* const kStamp = "Dec 23 03:32:33 2026";

// The tail of the console line that ends a search without a hit. The count of lines in front of it
// is left out, so a test need not know how long its log is. The blank at the front and the "(4)"
// at the end keep a longer file name from matching.
std::string SearchedIn(const std::string& name) { return " lines of " + name + " (4)\n"; }

// Brackets round each argument make blanks and empty arguments visible in a failure message: "a b"
// followed by "" gives "[a b][]".
std::string Show(const std::vector<std::string>& args) {
  std::string all;
  for (const std::string& a : args) all += "[" + a + "]";
  return all;
}

// A directory of the test's own, outside the harness's scratch directory,
// for absolute paths.
struct OwnDirectory {
  // Stays empty when the directory could not be made. A test has to assert that it is not empty
  // before use, or its files would land in the root directory.
  std::string path;
  OwnDirectory() {
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // six X's.
    char pattern[] = "/tmp/merol-rc-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  // The object owns its directory. Destroying a copy would remove the directory under the
  // original, so keep one object for each directory and do not pass it by value.
  ~OwnDirectory() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  // Returns the absolute path, ready to be used as an argument.
  std::string Write(const std::string& name, const std::string& text) const {
    std::string file = path + "/" + name;
    // The stream is a temporary and is closed at the end of this statement, so the text is on disk
    // before the path goes back to the caller and merol opens the file.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // Gives the raw bytes, with "\r\n" left as it is. A missing file reads as "", so a comparison
  // with the expected text fails and shows the difference instead of stopping the test program.
  std::string Read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Has(const std::string& name) const {
    struct stat info;
    return stat((path + "/" + name).c_str(), &info) == 0;
  }
};

// A std::map runs through its keys in byte order, so the names come out sorted, ready to be
// compared with the entries of an Outcome.
std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.first);
  return names;
}

// ---------------------------------------------------------------------------
// Runs whose console text is known whole.

struct ExactCase {
  std::string name;
  std::vector<std::string> args;
  // This and files have the same type and are told apart by position alone: a case that swaps them
  // still compiles, and then sets a variable named after a log file.
  std::map<std::string, std::string> env;
  std::map<std::string, std::string> files;
  int status;
  // Compared for equality and not searched, so it holds the banner too where the run gets far
  // enough to print it.
  std::string out;
  // A case that leaves this out demands an empty standard error; it does not mean that the
  // messages are of no interest.
  std::string err = "";
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same namespace as
// ExactCase. Without it a failing case would be printed as a dump of bytes.
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name << " " << Show(c.args); }

// One test body serves the instantiations below; each of them groups the cases of one stage of the
// run.
class Exact : public testing::TestWithParam<ExactCase> {};

// Each result is compared whole, so one extra message or one file too many fails the case. The
// check of the entries also proves order: a case with /L that expects no new file shows that the
// run ended before the activity log was opened.
TEST_P(Exact, ConsoleAndStatus) {
  const ExactCase& c = GetParam();
  Invocation run;
  run.args = c.args;
  run.env = c.env;
  run.files = c.files;
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(outcome.err, c.err);
  // Nothing before the mailer log stage writes a file; these runs all end there or earlier.
  EXPECT_EQ(outcome.entries, Names(c.files));
}

// The number goes through the environment as text. Cases that do not use it leave the variable
// unset.
std::map<std::string, std::string> Memory(const std::string& bytes) {
  return {{"MEROL_SIM_FREE_BYTES", bytes}};
}
// One byte less than 35 * 1024 = 35840, the smallest amount that passes.
const std::map<std::string, std::string> kLowMemory = Memory("35839");
// A run that gets as far as the search in this log ends with 4. A case that uses it and expects
// another status thus shows that the run stopped earlier.
const std::map<std::string, std::string> kTinyFiles = {{"binkley.log", kTinyLog}};

// GoogleTest accepts letters, digits and underscores in such a name and wants it unique within an
// instantiation, so the names are run-together words. The same name may come back in another
// instantiation, as "AsArgumentTwo" does.
std::string CaseName(const testing::TestParamInfo<ExactCase>& info) { return info.param.name; }

// The help words count in either case, bare or behind "/" or "-". The last three cases hold a
// rival that would win if the order were different: /q would empty the console, the low memory
// would end the run with 7, and /L would leave a MEROL.LOG among the entries.
INSTANTIATE_TEST_SUITE_P(
    HelpScreen, Exact,
    testing::Values(ExactCase{"Question", {"?"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"LowerH", {"h"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"UpperH", {"H"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"SlashH", {"/h"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"DashUpperH", {"-H"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"DashQuestion", {"-?"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"SlashQuestion", {"/?"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"DashHelp", {"-help"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"SlashHELP", {"/HELP"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"NotSilencedByQ", {"?", "/q"}, {}, {}, 6, kHelpScreen},
                    ExactCase{"BeforeTheMemoryCheck", {"?"}, kLowMemory, {}, 6, kHelpScreen},
                    ExactCase{"WithAMailerLog", {"-h", "binkley.log", "/L"}, {}, kTinyFiles, 6, kHelpScreen}),
    CaseName);

// Only the exact word is the Unix help; the DOS help words keep their screen.
INSTANTIATE_TEST_SUITE_P(
    UnixHelp, Exact,
    testing::Values(ExactCase{"Alone", {"--help"}, {}, {}, 0, kUnixHelp},
                    ExactCase{"NotSilencedByQ", {"--help", "/q"}, {}, {}, 0, kUnixHelp},
                    ExactCase{"BeforeTheMemoryCheck", {"--help"}, Memory("0"), {}, 0, kUnixHelp},
                    ExactCase{"WithARun", {"--help", "binkley.log", "/Lx.log"}, {}, kTinyFiles, 0, kUnixHelp},
                    ExactCase{"BeforeTheLinksReport", {"--help", "--links"}, {}, kTinyFiles, 0, kUnixHelp},
                    ExactCase{"UpperCaseIsSyntax", {"--HELP"}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"AsArgumentTwo",
                              {kRemote, "--help"},
                              {},
                              {},
                              2,
                              kBanner + "Can't open --help.. (2)\n",
                              "merol: --help is no switch and is taken as the mailer log name\n"
                              "merol: can't open --help: No such file or directory\n"}),
    CaseName);

// The word counts as argument 1. Behind a remote it is taken for the name of a mailer log, which
// is not there, so the run ends with 2 and standard error tells how the word was read. In WithMore
// the entries must not show an x.log: the version is printed before any log is opened.
INSTANTIATE_TEST_SUITE_P(
    Version, Exact,
    testing::Values(ExactCase{"Alone", {"--version"}, {}, {}, 0, kVersion},
                    ExactCase{
                        "WithMore", {"--version", "binkley.log", "/Lx.log"}, {}, kTinyFiles, 0, kVersion},
                    ExactCase{"BeforeTheMemoryCheck", {"--version"}, Memory("0"), {}, 0, kVersion},
                    // Only the exact word: anything else beginning with "-" is the syntax screen.
                    ExactCase{"UpperCaseIsSyntax", {"--VERSION"}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"AsArgumentTwo",
                              {kRemote, "--version"},
                              {},
                              {},
                              2,
                              kBanner + "Can't open --version.. (2)\n",
                              "merol: --version is no switch and is taken as the mailer log name\n"
                              "merol: can't open --version: No such file or directory\n"}),
    CaseName);

// A first argument that begins with "-", "/" or "\" and is no help word ends here, even a real
// switch or an absolute path, because argument 1 has to be the remote. This is decided before the
// memory check, as the two low-memory cases show with 6 in place of 7, and before /q and /L take
// effect: the screen appears and no MEROL.LOG is made.
INSTANTIATE_TEST_SUITE_P(
    SyntaxScreen, Exact,
    testing::Values(ExactCase{"Dash", {"-"}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"Slash", {"/"}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"Backslash", {"\\fido\\binkley.log"}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"SwitchFirst", {"/q"}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"DashD", {"-d", kRemote}, {}, kTinyFiles, 6, kSyntaxScreen},
                    ExactCase{"AbsolutePath", {"/srv/fido/binkley.log", kRemote}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"WithQ", {"-x", "/q"}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"WithQAndL", {"/n", "/q", "/L"}, {}, {}, 6, kSyntaxScreen},
                    ExactCase{"TooLittleMemory", {"-q"}, kLowMemory, {}, 6, kSyntaxScreen},
                    ExactCase{"NoMemoryAtAll", {"/d"}, Memory("0"), {}, 6, kSyntaxScreen}),
    CaseName);

// What standard error adds to kNoMailerLog: the console shows a name that stands for none, and
// this line lists the four names that were tried, in the order of the search.
const std::string kNoMailerLogTold =
    "merol: no mailer log here: binkley.log, mailer.log, fd.log and max.log are all missing\n";

// The limit itself passes: 35840 goes on and ends with 2 for want of a mailer log, 35839 ends with
// 7. The number shown is the free memory rounded down to whole kilobytes: 35839 and 35000 both
// hold 34 of them, 34 * 1024 = 34816, and 1023 holds none, so 0. "Plenty" is 2 to the 34th, which
// would come out as 0 if it were cut to 32 bits. The message stands without a banner, and /q does
// not silence it.
INSTANTIATE_TEST_SUITE_P(
    FreeMemory, Exact,
    testing::Values(
        ExactCase{
            "Exactly35kPasses", {kRemote}, Memory("35840"), {}, 2, kBanner + kNoMailerLog, kNoMailerLogTold},
        ExactCase{
            "Plenty", {kRemote}, Memory("17179869184"), {}, 2, kBanner + kNoMailerLog, kNoMailerLogTold},
        ExactCase{
            "OneByteShort", {kRemote}, kLowMemory, {}, 7, "Not enough memory to run Merol (7).. 34816\n"},
        ExactCase{"NotSilencedByQ",
                  {kRemote, "/q"},
                  kLowMemory,
                  {},
                  7,
                  "Not enough memory to run Merol (7).. 34816\n"},
        ExactCase{"BeforeTheLogIsOpened",
                  {kRemote, "binkley.log", "/L", "/q"},
                  kLowMemory,
                  kTinyFiles,
                  7,
                  "Not enough memory to run Merol (7).. 34816\n"},
        ExactCase{"EmptyCommandLine", {}, kLowMemory, {}, 7, "Not enough memory to run Merol (7).. 34816\n"},
        ExactCase{"Nothing", {kRemote}, Memory("0"), {}, 7, "Not enough memory to run Merol (7).. 0\n"},
        ExactCase{
            "UnderOneKilobyte", {kRemote}, Memory("1023"), {}, 7, "Not enough memory to run Merol (7).. 0\n"},
        ExactCase{"RoundedDown",
                  {kRemote},
                  Memory("35000"),
                  {},
                  7,
                  "Not enough memory to run Merol (7).. 34816\n"}),
    CaseName);

// This check comes after the one for memory: the same empty command line with 35839 bytes ended
// with 7 above. A mailer log in the directory makes no difference, since merol does not choose a
// remote by itself.
INSTANTIATE_TEST_SUITE_P(
    MissingRemote, Exact,
    testing::Values(ExactCase{"Empty", {}, {}, {}, 1, kMissingRemoteScreen},
                    ExactCase{"WithAMailerLog", {}, {}, kTinyFiles, 1, kMissingRemoteScreen},
                    ExactCase{"EnoughMemory", {}, Memory("35840"), {}, 1, kMissingRemoteScreen}),
    CaseName);

// One line and no banner, unlike the syntax screen with the same status: the run ends in the
// switch passes, before the banner is printed.
const std::string kImproper = "Improper command line syntax (6)\n";

// The rule hangs on the position: /o as argument 2 may be followed by a switch or by nothing,
// while as argument 3 it may be followed by anything, as "surplus" shows. In both quiet cases /q
// stands after the offending argument and still empties the console, so the refusal waits until
// the switches have been looked through. SilencedByQBeforeL expects no run.log, because the
// refusal also comes before /L opens a file.
INSTANTIATE_TEST_SUITE_P(
    OSyntax, Exact,
    testing::Values(
        ExactCase{"FileAfterO",
                  {kRemote, "/o2:250/2", "binkley.log"},
                  {},
                  kTinyFiles,
                  6,
                  kImproper,
                  "merol: /o2:250/2 as argument 2 wants a switch after it, not \"binkley.log\"\n"},
        ExactCase{
            "DashUpperO",
            {kRemote, "-O2:250/2", "other"},
            {},
            kTinyFiles,
            6,
            kImproper,
            // The "-" form turned the value's "/" into "-", and says so.
            "merol: -O2:250/2 is read as -O2:250-2 (the first / in an argument becomes -): /O2:250/2 keeps "
            "the /\n"
            "merol: -O2:250/2 as argument 2 wants a switch after it, not \"other\"\n"},
        ExactCase{"PathAfterO",
                  {kRemote, "/o2:250/2", "logs/binkley.log", "/L"},
                  {},
                  kTinyFiles,
                  6,
                  kImproper,
                  "merol: /o2:250/2 as argument 2 wants a switch after it, not \"logs/binkley.log\"\n"},
        // The console is silenced; stderr still says why.
        ExactCase{"SilencedByQ",
                  {kRemote, "/o2:250/2", "binkley.log", "/q"},
                  {},
                  kTinyFiles,
                  6,
                  "",
                  "merol: /o2:250/2 as argument 2 wants a switch after it, not \"binkley.log\"\n"},
        ExactCase{"SilencedByQBeforeL",
                  {kRemote, "/o2:250/2", "x", "/q", "/Lrun.log"},
                  {},
                  kTinyFiles,
                  6,
                  "",
                  "merol: /o2:250/2 as argument 2 wants a switch after it, not \"x\"\n"},
        // Accepted: a switch after /o, /o last, or /o after a mailer log name.
        ExactCase{"SwitchAfterO", {kRemote, "/o2:250/2", "/q"}, {}, kTinyFiles, 4, ""},
        ExactCase{"OAlone", {kRemote, "/o2:250/2"}, {}, {}, 2, kBanner + kNoMailerLog, kNoMailerLogTold},
        ExactCase{"OAfterTheLogName",
                  {kRemote, "nosuch.log", "/o2:250/2", "surplus"},
                  {},
                  {},
                  2,
                  kBanner + "Can't open nosuch.log.. (2)\n",
                  "merol: can't open nosuch.log: No such file or directory\n"}),
    CaseName);

// Printed without a banner, like kImproper, and also under /q.
const std::string kNoNo = "No No! (6)\n";
// The name is repeated as typed, in its own case and with its directory. The reason is one fixed
// text, whichever of the two endings was found.
std::string NoNoTold(const std::string& name) {
  return "merol: refused activity log name " + name + ": it holds .EXE or .COM\n";
}

// The name is searched for ".exe" and ".com" in any case and at any place, not just at its end:
// "my.command.log" holds ".com", and so does the directory in "logs.com/run.log". Unlike the
// refusal of /o and a failed open, this one is printed on the console under /q as well, wherever
// /q stands.
INSTANTIATE_TEST_SUITE_P(
    LogNameRefused, Exact,
    testing::Values(
        ExactCase{"Exe", {kRemote, "/Ltest.exe"}, {}, kTinyFiles, 6, kNoNo, NoNoTold("test.exe")},
        ExactCase{"Com", {kRemote, "/LLOG.COM"}, {}, kTinyFiles, 6, kNoNo, NoNoTold("LOG.COM")},
        ExactCase{
            "ComInside", {kRemote, "/Lmy.command.log"}, {}, kTinyFiles, 6, kNoNo, NoNoTold("my.command.log")},
        ExactCase{"MixedCase",
                  {kRemote, "binkley.log", "-lRun.ExE"},
                  {},
                  kTinyFiles,
                  6,
                  kNoNo,
                  NoNoTold("Run.ExE")},
        ExactCase{"InADirectory",
                  {kRemote, "/Llogs.com/run.log"},
                  {},
                  kTinyFiles,
                  6,
                  kNoNo,
                  NoNoTold("logs.com/run.log")},
        ExactCase{
            "EvenUnderQ", {kRemote, "/q", "/Ltest.exe"}, {}, kTinyFiles, 6, kNoNo, NoNoTold("test.exe")},
        ExactCase{
            "EvenUnderQAfter", {kRemote, "/LLOG.COM", "/q"}, {}, kTinyFiles, 6, kNoNo, NoNoTold("LOG.COM")},
        ExactCase{"ComUnderQ",
                  {kRemote, "/Lmy.command.log", "-Q"},
                  {},
                  kTinyFiles,
                  6,
                  kNoNo,
                  NoNoTold("my.command.log")}),
    CaseName);

// Ends in the system's own text for a missing file or directory, so it fits names that do not
// exist and no other reason for a failed open.
std::string CantOpenTold(const std::string& name) {
  return "merol: can't open " + name + ": No such file or directory\n";
}

// A usable mailer log is there in each case, so status 2 can come from the activity log alone. The
// console texts differ as well: here "(2).." follows the name, while a mailer log that cannot be
// opened gives ".. (2)". There is no banner, since /L is dealt with before it is printed.
INSTANTIATE_TEST_SUITE_P(
    LogCannotBeOpened, Exact,
    testing::Values(ExactCase{"MissingDirectory",
                              {kRemote, "/Lnodir/x.log"},
                              {},
                              kTinyFiles,
                              2,
                              "Can't open nodir/x.log (2)..\n",
                              CantOpenTold("nodir/x.log")},
                    // The name as typed: not upper-cased, and a "-L" keeps the "/" of its path.
                    ExactCase{"NameAsTyped",
                              {kRemote, "-LNoDir/Run.log"},
                              {},
                              kTinyFiles,
                              2,
                              "Can't open NoDir/Run.log (2)..\n",
                              CantOpenTold("NoDir/Run.log")},
                    ExactCase{"AbsolutePath",
                              {kRemote, "/L/nonexistent-merol-dir/merol.log"},
                              {},
                              kTinyFiles,
                              2,
                              "Can't open /nonexistent-merol-dir/merol.log (2)..\n",
                              CantOpenTold("/nonexistent-merol-dir/merol.log")},
                    // Silent on the console, not on stderr.
                    ExactCase{"SilentUnderQ",
                              {kRemote, "/Lnodir/x.log", "/q"},
                              {},
                              kTinyFiles,
                              2,
                              "",
                              CantOpenTold("nodir/x.log")},
                    ExactCase{"SilentUnderQBefore",
                              {kRemote, "/q", "/Lnodir/x.log"},
                              {},
                              kTinyFiles,
                              2,
                              "",
                              CantOpenTold("nodir/x.log")}),
    CaseName);

// ---------------------------------------------------------------------------
// The activity log.

// What a run that finds no mailer log writes: the run header, the failure
// and the closing record, each "\n" stored as "\r\n".
std::string NoMailerLogEntry(const std::string& stamp) {
  // One stamp serves both the header and the closing record because the simulated clock does not
  // move during a run. The entry begins with a line end of its own, which puts a blank line
  // between the entries of two runs.
  return "\r\nMerol 0.C - " + stamp + "\r\n! Open failed on NotFound.Log (2)\r\n^ End Merol " + stamp +
         "\r\n";
}

// Without a mailer log the run is as short as a logged run can be, so the whole file can be
// compared byte by byte.
TEST(ActivityLog, DefaultNameIsCreatedWithDosLineEnds) {
  Outcome outcome = RunMerol({{kRemote, "/L"}});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, kBanner + kNoMailerLog);
  // The activity log is the one file left behind: a run that fails at this stage writes no
  // lastclok.fil and no lock.
  EXPECT_EQ(outcome.entries, std::vector<std::string>{"MEROL.LOG"});
  // File gives the bytes as stored, with "\r\n". Log, used next, gives the same text with plain
  // line feeds, which the other tests find easier to compare.
  EXPECT_EQ(outcome.File("MEROL.LOG"), NoMailerLogEntry(kStamp));
  EXPECT_EQ(outcome.Log(), "\nMerol 0.C - " + std::string(kStamp) + "\n! Open failed on NotFound.Log (2)\n" +
                               "^ End Merol " + kStamp + "\n");
}

// The run gets as far as the search, so the check covers more than the three records that
// NoMailerLogEntry holds.
TEST(ActivityLog, EveryLineEndIsCrLf) {
  Invocation run;
  run.args = {kRemote, "/Lrun.log", "/o2:250/2", "/eEnd", "/xStop", "/q"};
  run.files = {{"binkley.log", kTinyLog}};
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 4);
  std::string text = outcome.File("run.log");
  // Has to stop the test, not just report: with an empty text, size() - 2 would wrap round to a
  // huge position and substr would throw.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  for (size_t i = 0; i < text.size(); ++i) {
    // The test for i == 0 comes first, so text[-1] is not read when the file begins with a line
    // feed.
    bool bareLineFeed = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
    // Catches a line end that was converted twice as well: in "\r\r\n" the first return is
    // followed by another return and not by a line feed. A return as the last byte counts as
    // alone.
    bool loneReturn = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    EXPECT_FALSE(bareLineFeed) << "at " << i;
    EXPECT_FALSE(loneReturn) << "at " << i;
  }
  EXPECT_NE(text.find("\r\n# Look in  - binkley.log\r\n"), std::string::npos) << text;
  // The console keeps plain line ends (nothing there under /q); lastclok.fil is not made.
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(outcome.Has("lastclok.fil"));
}

// The first run's log is handed to the second as an input file, since each run gets just the files
// that its Invocation names.
TEST(ActivityLog, AppendsAcrossRuns) {
  Invocation first;
  first.args = {kRemote, "/L"};
  Outcome one = RunMerol(first);
  // If the first run went wrong there would be no proper log to append to, and the second half
  // would report failures that mean nothing.
  ASSERT_EQ(one.status, 2);

  Invocation second;
  // Lower case and "-" on purpose: the bare switch has to lead to the same upper-case MEROL.LOG as
  // "/L" did.
  second.args = {kRemote, "-l", "/q"};
  // An hour later, so that the two entries carry different stamps, 03:32:33 and 04:32:33, and the
  // comparison also proves their order.
  second.clock = kClock + 3600;
  second.files = {{"MEROL.LOG", one.File("MEROL.LOG")}};
  Outcome two = RunMerol(second);
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(two.File("MEROL.LOG"), NoMailerLogEntry(kStamp) + NoMailerLogEntry("Dec 23 04:32:33 2026"));
}

// The old text ends in the middle of a line. The "\r\n" with which an entry begins closes that
// line, so the run header still starts on a line of its own and no byte of the old text changes.
TEST(ActivityLog, KeepsWhatWasThere) {
  Invocation run;
  run.args = {kRemote, "/Lold.log"};
  run.files = {{"old.log", "written by DOS\r\nno line end at the end"}};
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.File("old.log"), "written by DOS\r\nno line end at the end" + NoMailerLogEntry(kStamp));
}

TEST(ActivityLog, NameIsUsedAsTyped) {
  // "log.ex" and "exe" come close to a refused name but lack either the last letter or the dot, so
  // they are used; ".com." holds the whole of ".com" and is refused.
  struct Case {
    const char* argument;
    const char* file;
  } cases[] = {{"/Lrun.log", "run.log"}, {"/LRUN.LOG", "RUN.LOG"}, {"-lRun.Log", "Run.Log"},
               {"/Llog.ex", "log.ex"},   {"/Lexe", "exe"},         {"/L.com.", ".com."}};
  for (const Case& c : cases) {
    Outcome outcome = RunMerol({{kRemote, c.argument}});
    if (std::string(c.file) == ".com.") {  // ".COM" anywhere is refused, whatever follows
      EXPECT_EQ(outcome.status, 6) << c.argument;
      EXPECT_EQ(outcome.out, kNoNo) << c.argument;
      EXPECT_TRUE(outcome.entries.empty()) << c.argument;
      continue;
    }
    EXPECT_EQ(outcome.status, 2) << c.argument;
    // The names are compared in their exact case, so a RUN.LOG made for "/Lrun.log" would fail
    // here.
    EXPECT_EQ(outcome.entries, std::vector<std::string>{c.file}) << c.argument;
    EXPECT_EQ(outcome.File(c.file), NoMailerLogEntry(kStamp)) << c.argument;
  }
}

// Covers both kinds of path behind "-L": an absolute one, whose first slash follows the switch
// directly, and a relative one, whose first slash comes later.
TEST(ActivityLog, PathsKeepTheirSlashes) {
  OwnDirectory own;
  ASSERT_FALSE(own.path.empty());
  // "-L/tmp/..." would read "-L-tmp/..." after the first pass; "/Lsub/x" is "-Lsub/x" either way.
  std::string absolute = own.path + "/Activity.Log";
  Outcome dash = RunMerol({{kRemote, "-L" + absolute}});
  EXPECT_EQ(dash.status, 2);
  EXPECT_EQ(own.Read("Activity.Log"), NoMailerLogEntry(kStamp));
  // The log went to the test's own directory, so nothing may be left in the directory in which the
  // run took place.
  EXPECT_TRUE(dash.entries.empty());

  Invocation sub;
  sub.args = {kRemote, "-Lsub/run.log", "/q"};
  // Runs in the scratch directory before merol starts, so the relative name is enough. Merol does
  // not make directories itself: the cases with "nodir" above end with 2.
  sub.prepare = [] { mkdir("sub", 0755); };
  Outcome inSub = RunMerol(sub);
  EXPECT_EQ(inSub.status, 2);
  // The entries show the top level alone: run.log lies inside "sub" and is not listed.
  EXPECT_EQ(inSub.entries, std::vector<std::string>{"sub"});  // not "-Lsub-run.log" nor "SUB-RUN.LOG"
}

// Each /L opens its file as it is read, and the header is written afterwards, to the log opened
// last. That is why the first file stays empty rather than holding half an entry.
TEST(ActivityLog, TheLastLWins) {
  // Here /q is argument 2 and both /L come after it. The second run below puts an /L at argument
  // 2, where a mailer log name could stand.
  Outcome outcome = RunMerol({{kRemote, "/q", "/Lfirst.log", "/Lsecond.log"}});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.File("first.log"), "");
  EXPECT_EQ(outcome.File("second.log"), NoMailerLogEntry(kStamp));
  // Given at argument 2 and again later, /L still stands at argument 2: no
  // mailer log is named there, and none is found.
  Outcome atTwo = RunMerol({{kRemote, "/Lfirst.log", "/Lsecond.log"}});
  EXPECT_EQ(atTwo.status, 2);
  EXPECT_EQ(atTwo.out, kBanner + "Can't open NotFound.Log.. (2)\n");
  EXPECT_EQ(atTwo.File("first.log"), "");
  EXPECT_EQ(atTwo.Log("second.log"), "\nMerol 0.C - " + std::string(kStamp) +
                                         "\n! Open failed on NotFound.Log (2)\n^ End Merol " + kStamp + "\n");
}

// A run that ends before the run header writes nothing to a log it opened.
TEST(ActivityLog, RunEndingBeforeTheRunHeaderLeavesItEmpty) {
  // The first /L succeeds in each case and the second one ends the run, by a refused name or by a
  // directory that is not there. The last case repeats the failed open under /q, where the console
  // stays empty.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{kRemote, "/Lfirst.log", "/Lsecond.exe"}, 6, kNoNo},
      {{kRemote, "/Lfirst.log", "/LNOWHERE/x.log"}, 2, "Can't open NOWHERE/x.log (2)..\n"},
      {{kRemote, "/Lfirst.log", "/q", "/Lnowhere/x.log"}, 2, ""},
  };
  for (const Case& c : cases) {
    Outcome fresh = RunMerol({c.args});
    EXPECT_EQ(fresh.status, c.status) << Show(c.args);
    EXPECT_EQ(fresh.out, c.out) << Show(c.args);
    // Checked before the contents, so that the "" on the next line means an empty file and not a
    // missing one.
    ASSERT_TRUE(fresh.Has("first.log")) << Show(c.args);
    EXPECT_EQ(fresh.File("first.log"), "") << Show(c.args);

    // The same arguments against a log that already holds an entry: opening it must not shorten
    // it, and the failed run must add nothing, not even a closing record.
    Invocation old;
    old.args = c.args;
    old.files = {
        {"first.log", "\r\nMerol 0.C - Dec 22 03:00:00 2026\r\n^ End Merol Dec 22 03:00:00 2026\r\n"}};
    Outcome kept = RunMerol(old);
    EXPECT_EQ(kept.status, c.status) << Show(c.args);
    EXPECT_EQ(kept.File("first.log"), old.files["first.log"]) << Show(c.args);
  }
  // The /o syntax check comes before /L: no log is opened at all.
  Outcome improper = RunMerol({{kRemote, "/o2:250/2", "binkley.log", "/Lrun.log"}});
  // Status 6 also belongs to a refused log name, but "run.log" is an acceptable one, so it comes
  // from /o here.
  EXPECT_EQ(improper.status, 6);
  EXPECT_FALSE(improper.Has("run.log"));
}

// ---------------------------------------------------------------------------
// The time-of-day stamp in the log header and the closing record.

struct StampCase {
  std::string name;
  // In such a string the offset is what is added to local time to reach UTC, so the sign looks
  // reversed: EST5 lies five hours behind UTC and CET-1 one hour ahead. The parts after the commas
  // give the days on which summer time begins and ends.
  std::string tz;
  // 64 bits wide, because the last case lies beyond 2147483647, the largest value of a signed
  // 32-bit time.
  int64_t clock;
  std::string stamp;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name << " TZ=" << c.tz << " @" << c.clock; }

class Stamp : public testing::TestWithParam<StampCase> {};

// The zone may change the text of the stamp and nothing else: the moment stays the same and the
// clock is left as it was. Quiet is on because the log is what counts here.
TEST_P(Stamp, InTheRunHeaderAndTheClosingRecord) {
  const StampCase& c = GetParam();
  Invocation run;
  run.args = {kRemote, "/L", "/q"};
  run.tz = c.tz;
  run.clock = c.clock;
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 2);
  std::string log = outcome.Log();
  EXPECT_EQ(
      log, "\nMerol 0.C - " + c.stamp + "\n! Open failed on NotFound.Log (2)\n^ End Merol " + c.stamp + "\n");
  // Tests the table and not merol: a stamp typed with a blank in front of a one-digit day would be
  // noticed here. Static, so the pattern is compiled once for the whole set of cases.
  static const std::regex kFormat("[A-Z][a-z]{2} [0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [0-9]{4}");
  EXPECT_TRUE(std::regex_match(c.stamp, kFormat)) << c.stamp;
  // The clock stands still and is never set by such a run.
  ASSERT_TRUE(outcome.clock.has_value());
  // The line above must be an ASSERT, since reading an empty optional is undefined.
  EXPECT_EQ(*outcome.clock, c.clock);
}

// The same moment in different zones: 03:32:33 UTC less five hours is 22:32:33 on the day before,
// and plus five and a half hours it is 09:02:33. 1783238825 is 08:07:05 UTC in July, so the
// eastern rule gives 04:07:05 (four hours behind, not five) and the central European one 10:07:05
// (two ahead). LocalMidnightWest adds 5 * 3600 to midnight UTC to reach midnight there. The last
// case is also a leap day.
INSTANTIATE_TEST_SUITE_P(
    Zones, Stamp,
    testing::Values(StampCase{"Utc", "UTC0", kClock, kStamp},
                    StampCase{"EstWinter", "EST5EDT", kClock, "Dec 22 22:32:33 2026"},
                    StampCase{"EdtRuleSummer", "EST5EDT,M3.2.0,M11.1.0", 1783238825, "Jul 05 04:07:05 2026"},
                    StampCase{"CestRuleSummer", "CET-1CEST,M3.5.0,M10.5.0/3", 1783238825,
                              "Jul 05 10:07:05 2026"},
                    StampCase{"CetRuleWinter", "CET-1CEST,M3.5.0,M10.5.0/3", kClock, "Dec 23 04:32:33 2026"},
                    StampCase{"HalfHourEast", "<+0530>-5:30", kClock, "Dec 23 09:02:33 2026"},
                    StampCase{"ZeroFilled", "UTC0", 1796461625, "Dec 05 09:07:05 2026"},
                    StampCase{"Midnight", "UTC0", 1798761600, "Jan 01 00:00:00 2027"},
                    StampCase{"LocalMidnightWest", "EST5EDT,M3.2.0,M11.1.0", 1798761600 + 5 * 3600,
                              "Jan 01 00:00:00 2027"},
                    StampCase{"LastSecondAfter2038", "UTC0", 2214172799, "Feb 29 23:59:59 2040"}),
    [](const testing::TestParamInfo<StampCase>& param) { return param.param.name; });

// A TZ naming a zone not to be had here reads as UTC (as glibc reads it) and
// is told once on standard error, under /q too, before a run or a links
// report; a zone file found, rules, and a name of UTC itself tell nothing.
TEST(Stamp, AZoneNotToBeHadIsToldOnce) {
  // The field told says whether the message is expected. Where it is false, the test still makes
  // sure that the text is absent.
  struct Zone {
    std::string tz;
    std::vector<std::string> args;
    bool told;
  };
  // Europe/Berlin is a real zone and is missing here just because TZDIR is turned away below.
  // --help ends before the message, whereas a run and --links both give it.
  const Zone zones[] = {
      {"Nowhere/Atlantis", {kRemote, "/L", "/q"}, true},
      {"Europe/Berlin", {kRemote, "/L", "/q"}, true},
      {"Europe/Berlin", {"--links"}, true},
      {"Europe/Berlin", {"--help"}, false},
      {":Europe/Berlin", {kRemote, "/L"}, true},
      {"UTC", {kRemote, "/L", "/q"}, false},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {kRemote, "/L", "/q"}, false},
  };
  for (const Zone& z : zones) {
    SCOPED_TRACE(z.tz + " " + z.args.front());
    Invocation run;
    run.args = z.args;
    run.tz = z.tz;
    run.env["TZDIR"] = "/nowhere";  // no zone files at all
    Outcome o = RunMerol(run);
    // A leading ":" is part of the TZ value but not of the file name. For ":Europe/Berlin" the
    // message shows "TZ=:Europe/Berlin" and the path "/nowhere/Europe/Berlin".
    std::string name = z.tz[0] == ':' ? z.tz.substr(1) : z.tz;
    std::string told = "merol: TZ=" + z.tz + " names no zone here (no zone file /nowhere/" + name +
                       ", nor rules such as CET-1CEST,M3.5.0,M10.5.0/3): local time is UTC\n";
    size_t first = o.err.find("names no zone");
    EXPECT_EQ(first != std::string::npos, z.told) << o.err;
    if (z.told) {
      // The message has to come first on standard error. Others may follow it: a run with the
      // remote goes on to say that there is no mailer log.
      EXPECT_EQ(o.err.substr(0, told.size()), told);
      // Searching on from one byte past the first hit finds a second copy, if there is one.
      EXPECT_EQ(o.err.find("names no zone", first + 1), std::string::npos) << o.err;
    }
    if (z.told && z.args.front() == kRemote) {
      // Position 0 means that the log begins with this header. The stamp is the UTC one, which
      // proves that local time really fell back to UTC.
      EXPECT_EQ(o.Log().find("\nMerol 0.C - " + std::string(kStamp) + "\n"), 0u);
    }
  }
}

// ---------------------------------------------------------------------------
// Which file is the mailer log.

struct MailerLogCase {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
  int status;
  // The spelling as stored in the directory, or as typed for argument 2. It may differ from the
  // lower-case name that was searched for.
  std::string shown;   // the name the messages and records show; "" when not applicable
  std::string out;     // the whole console, when given
  bool quiet = false;  // /q in force: nothing on the console, the name is checked in the log
};

void PrintTo(const MailerLogCase& c, std::ostream* os) { *os << c.name << " " << Show(c.args); }

// The cases check a choice among files by planting kTinyLog in the right one and kRemoteLog in the
// wrong ones: reading a wrong file gives a status other than 4.
class MailerLog : public testing::TestWithParam<MailerLogCase> {};

// Runs each case with /L added, so that the "# Look in" record shows the name too.
TEST_P(MailerLog, ChosenAndShownAsStored) {
  const MailerLogCase& c = GetParam();
  Invocation run;
  run.args = c.args;
  // Added at the end, so the arguments of the case keep their positions. Where the case is the
  // remote alone, this becomes argument 2, and being a switch it names no mailer log.
  run.args.push_back("/Lactivity.txt");
  run.files = c.files;
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, c.status);
  if (c.quiet) {
    EXPECT_EQ(outcome.out, "");
  }
  // An empty out means "not checked" here, unlike in ExactCase, because the full text of a search
  // is not spelt out in the table.
  if (!c.out.empty()) {
    EXPECT_EQ(outcome.out, c.out);
  }
  if (c.status == 4 && !c.shown.empty()) {
    if (!c.quiet) {
      EXPECT_NE(outcome.out.find(SearchedIn(c.shown)), std::string::npos) << outcome.out;
    }
    // The line feeds on both sides make this a match of the whole record, so "binkley.log" is not
    // found in "binkley.log.old".
    EXPECT_NE(outcome.Log("activity.txt").find("\n# Look in  - " + c.shown + "\n"), std::string::npos)
        << outcome.Log("activity.txt");
  }
  // Looks at the console without asking for quiet, which holds because the quiet cases in the
  // table end with 4. A quiet case with status 2 would need a branch like the one above.
  if (c.status == 2 && !c.shown.empty()) {
    EXPECT_NE(outcome.out.find("Can't open " + c.shown + ".. (2)\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.Log("activity.txt").find("\n! Open failed on " + c.shown + " (2)\n"), std::string::npos)
        << outcome.Log("activity.txt");
  }
  // The mailer log is only read.
  for (const auto& file : c.files) EXPECT_EQ(outcome.File(file.first), file.second) << file.first;
}

// The order of the four names comes first: MAILER.LOG beats fd.log. Within one name the exact
// lower-case spelling wins, then byte order: "BINKLEY.LOG" precedes "Binkley.log" because "I"
// sorts before "i". For argument 2 an existing file beats a switch, so a file "-q" is read and the
// run stays loud. Without such a file, "/srv/fido/binkley.log" is taken as the switch /s and the
// default names apply, while "/zlog" fits no switch and remains a name. The two mistyped-path
// cases need a machine without that path.
INSTANTIATE_TEST_SUITE_P(
    Discovery, MailerLog,
    testing::Values(
        MailerLogCase{"Binkley", {kRemote}, {{"binkley.log", kTinyLog}}, 4, "binkley.log", ""},
        MailerLogCase{"DosUpperCase", {kRemote}, {{"BINKLEY.LOG", kTinyLog}}, 4, "BINKLEY.LOG", ""},
        MailerLogCase{"MixedCase", {kRemote}, {{"Binkley.log", kTinyLog}}, 4, "Binkley.log", ""},
        MailerLogCase{"MailerBeforeFd",
                      {kRemote},
                      {{"fd.log", kRemoteLog}, {"mailer.log", kTinyLog}, {"max.log", kRemoteLog}},
                      4,
                      "mailer.log",
                      ""},
        MailerLogCase{
            "FdBeforeMax", {kRemote}, {{"FD.LOG", kTinyLog}, {"max.log", kRemoteLog}}, 4, "FD.LOG", ""},
        MailerLogCase{"Max", {kRemote}, {{"Max.Log", kTinyLog}}, 4, "Max.Log", ""},
        MailerLogCase{"OrderBeatsCase",
                      {kRemote},
                      {{"MAILER.LOG", kTinyLog}, {"fd.log", kRemoteLog}},
                      4,
                      "MAILER.LOG",
                      ""},
        MailerLogCase{"BinkleyFirstInAnyCase",
                      {kRemote},
                      {{"BINKLEY.LOG", kTinyLog}, {"mailer.log", kRemoteLog}},
                      4,
                      "BINKLEY.LOG",
                      ""},
        MailerLogCase{"ExactLowerCaseWins",
                      {kRemote},
                      {{"BINKLEY.LOG", kRemoteLog}, {"Binkley.log", kRemoteLog}, {"binkley.log", kTinyLog}},
                      4,
                      "binkley.log",
                      ""},
        MailerLogCase{"ThenByteOrder",
                      {kRemote},
                      {{"Binkley.log", kRemoteLog}, {"BINKLEY.LOG", kTinyLog}, {"bINKLEY.LOG", kRemoteLog}},
                      4,
                      "BINKLEY.LOG",
                      ""},
        MailerLogCase{
            "OnlyWholeNames",
            {kRemote},
            {{"binkley.log.old", kRemoteLog}, {"old.binkley.log", kRemoteLog}, {"max.log", kTinyLog}},
            4,
            "max.log",
            ""},
        MailerLogCase{
            "NoneFound", {kRemote}, {{"binkley.txt", kRemoteLog}}, 2, "NotFound.Log", kBanner + kNoMailerLog},
        // Argument 2.
        MailerLogCase{"NamedAsArgumentTwo",
                      {kRemote, "other.log"},
                      {{"binkley.log", kRemoteLog}, {"other.log", kTinyLog}},
                      4,
                      "other.log",
                      ""},
        MailerLogCase{"NamedThenQ",
                      {kRemote, "other.log", "/q"},
                      {{"binkley.log", kRemoteLog}, {"other.log", kTinyLog}},
                      4,
                      "other.log",
                      "",
                      true},
        MailerLogCase{"NamedCaseKept", {kRemote, "Other.LOG"}, {{"Other.LOG", kTinyLog}}, 4, "Other.LOG", ""},
        MailerLogCase{"NamedMissing",
                      {kRemote, "Logs/Binkley.LOG"},
                      {{"binkley.log", kTinyLog}},
                      2,
                      "Logs/Binkley.LOG",
                      kBanner + "Can't open Logs/Binkley.LOG.. (2)\n"},
        MailerLogCase{
            "FileNamedLikeQ", {kRemote, "-q"}, {{"binkley.log", kRemoteLog}, {"-q", kTinyLog}}, 4, "-q", ""},
        MailerLogCase{"FileNamedLikeS", {kRemote, "-s.log"}, {{"-s.log", kTinyLog}}, 4, "-s.log", ""},
        MailerLogCase{
            "QWhenNoSuchFile", {kRemote, "-q"}, {{"binkley.log", kTinyLog}}, 4, "binkley.log", "", true},
        MailerLogCase{"MistypedPathReadsAsASwitch",
                      {kRemote, "/srv/fido/binkley.log"},
                      {{"binkley.log", kTinyLog}},
                      4,
                      "binkley.log",
                      ""},
        MailerLogCase{"MistypedPathNoDefault",
                      {kRemote, "/srv/fido/binkley.log"},
                      {},
                      2,
                      "NotFound.Log",
                      kBanner + kNoMailerLog},
        MailerLogCase{"UnknownSwitchIsTheName",
                      {kRemote, "/zlog"},
                      {{"binkley.log", kTinyLog}},
                      2,
                      "/zlog",
                      kBanner + "Can't open /zlog.. (2)\n"},
        MailerLogCase{"UnknownDashSwitchIsTheName",
                      {kRemote, "-Z/x"},
                      {{"binkley.log", kTinyLog}},
                      2,
                      "-Z/x",
                      kBanner + "Can't open -Z/x.. (2)\n"},
        MailerLogCase{"QThenAFileName",
                      {kRemote, "/q", "other.log"},
                      {{"binkley.log", kTinyLog}, {"other.log", kRemoteLog}},
                      4,
                      "binkley.log",
                      "",
                      true},
        MailerLogCase{"QThenAMissingFileName",
                      {kRemote, "/q", "nosuch.log"},
                      {{"binkley.log", kTinyLog}},
                      4,
                      "binkley.log",
                      "",
                      true}),
    [](const testing::TestParamInfo<MailerLogCase>& param) { return param.param.name; });

// In any other spelling than the exact one a name has to belong to a regular file. The directory
// is passed over and the next spelling in byte order is taken, before the search moves on to
// mailer.log.
TEST(MailerLogDiscovery, FirstRegularFileWhenNoExactName) {
  Invocation run;
  run.args = {kRemote};
  run.files = {{"Binkley.log", kTinyLog}};
  run.prepare = [] { mkdir("BINKLEY.LOG", 0755); };  // earlier in byte order, but a directory
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 4);
  EXPECT_NE(outcome.out.find(SearchedIn("Binkley.log")), std::string::npos) << outcome.out;
}

// Both the exact spelling and another one lead nowhere. A link is judged by what it points to, so
// even the exact name counts as missing, and the search goes on to the next name in order.
TEST(MailerLogDiscovery, ADanglingLinkIsNoFile) {
  Invocation run;
  run.args = {kRemote};
  run.files = {{"mailer.log", kTinyLog}};
  run.prepare = [] {
    (void)!symlink("nowhere", "binkley.log");
    (void)!symlink("nowhere", "BINKLEY.LOG");
  };
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 4);
  EXPECT_NE(outcome.out.find(SearchedIn("mailer.log")), std::string::npos) << outcome.out;
}

// The link is followed to decide whether it counts, but the messages show the link's own name and
// not real.log. The mailer.log with the remote is there to be noticed if the link were passed
// over.
TEST(MailerLogDiscovery, ALinkToAFileCounts) {
  Invocation run;
  run.args = {kRemote};
  run.files = {{"real.log", kTinyLog}, {"mailer.log", kRemoteLog}};
  run.prepare = [] { (void)!symlink("real.log", "BinkLey.Log"); };
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 4);
  EXPECT_NE(outcome.out.find(SearchedIn("BinkLey.Log")), std::string::npos) << outcome.out;
}

// The path begins with "/tmp", which would read as the switch /t if no such file existed. The
// binkley.log beside it has the remote, so falling back to the default names would not end with 4.
TEST(MailerLogArgument, AnAbsolutePathToAnExistingFile) {
  OwnDirectory own;
  ASSERT_FALSE(own.path.empty());
  std::string path = own.Write("Fido.Log", kTinyLog);
  Invocation run;
  run.args = {kRemote, path, "/Lactivity.txt"};
  run.files = {{"binkley.log", kRemoteLog}};
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 4);
  EXPECT_NE(outcome.out.find(SearchedIn(path)), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.Log("activity.txt").find("\n# Look in  - " + path + "\n"), std::string::npos);
  // The file lies outside the run's directory, so it is read back here to show that it is
  // unchanged.
  EXPECT_EQ(own.Read("Fido.Log"), kTinyLog);
}

// A path that reads as a switch (/s, /a, /e, /m, /x ...) is the mailer log when it names a file.
TEST(MailerLogArgument, APathThatReadsAsASwitch) {
  // Each directory is named like a switch, so the path is a valid switch with a value as well as
  // the name of a file.
  for (const char* dir : {"-s", "-a", "-e", "-m", "-x", "-o", "-L", "-q"}) {
    std::string path = std::string(dir) + "/fido/binkley.log";
    Invocation run;
    // The surplus argument matters for "-o": read as a switch at argument 2, it would want a
    // switch after it, and the run would end with 6.
    run.args = {kRemote, path, "other"};
    run.files = {{"binkley.log", kRemoteLog}};
    std::string d = dir;
    // Takes its own copy of the name, because it runs later, inside RunMerol.
    run.prepare = [d] {
      // mkdir makes one level at a time, so the outer directory has to come first.
      mkdir(d.c_str(), 0755);
      mkdir((d + "/fido").c_str(), 0755);
      std::ofstream(d + "/fido/binkley.log") << kTinyLog;
    };
    Outcome outcome = RunMerol(run);
    EXPECT_EQ(outcome.status, 4) << path;
    EXPECT_NE(outcome.out.find(SearchedIn(path)), std::string::npos) << path << "\n" << outcome.out;
    EXPECT_FALSE(outcome.Has("MEROL.LOG")) << path;
  }
}

// Set aside before the switch passes: a "-q" file does not make the run quiet,
// and /o after it is no argument 2.
TEST(MailerLogArgument, SetAsideBeforeBothPasses) {
  // The arguments after the file keep their numbers although it is set aside: /o is still argument
  // 3, so "surplus" behind it is allowed.
  Invocation run;
  run.args = {kRemote, "-q", "/o2:250/2", "surplus"};
  run.files = {{"-q", kTinyLog}};
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 4);
  // The banner at the start shows that the console is not silenced.
  EXPECT_EQ(outcome.out.substr(0, kBanner.size()), kBanner);
  // The second remote was searched for too, which shows that the switches after the file name are
  // still read. Its "/" is kept because the switch was written with "/".
  EXPECT_NE(outcome.out.find("Couldn't find 2:250/2\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find(SearchedIn("-q")), std::string::npos) << outcome.out;
}

// ---------------------------------------------------------------------------
// No 8-bit positions, no fixed fields.

TEST(CommandLine, PositionsBeyond255Arguments) {
  // The size of the vector is the number of its last argument, as the program's own name is not in
  // it. Filled up to 299, it makes the next one argument 300.
  std::vector<std::string> args = {kRemote, "binkley.log"};
  while (args.size() < 299) args.push_back("surplus");
  args.push_back("/q");       // argument 300
  args.push_back("/Lx.log");  // argument 301
  Invocation run;
  run.args = args;
  run.files = kTinyFiles;
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 4);
  // An empty console shows that /q was found at 300, and the log checked next shows that /L was
  // found at 301.
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.Log("x.log").find("\n* Quiet\n# Look in  - binkley.log\n"), std::string::npos)
      << outcome.Log("x.log");
  // At 512 an 8-bit position would be 0 and the run loud.
  while (args.size() < 511) args.push_back("surplus");
  args.push_back("-Q");
  // run holds a copy of the vector, so the longer one has to be assigned again before the second
  // run.
  run.args = args;
  EXPECT_EQ(RunMerol(run).out, "");
}

// Three kinds of text are made too long for a fixed field: the mailer log name, the activity log
// name and the remote. Each has to come back whole in a message or as a file name. The file names
// stay under 255 bytes, the usual limit of a Linux file system for one name.
TEST(CommandLine, LongNamesAreUsedWhole) {
  std::string longName = std::string(120, 'm') + ".log";  // longer than the 79 characters of DOS
  Outcome missing = RunMerol({{kRemote, longName}});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, kBanner + "Can't open " + longName + ".. (2)\n");

  Invocation named;
  named.args = {kRemote, longName, "/L" + std::string(200, 'a') + ".txt", "/q"};
  named.files = {{longName, kTinyLog}};
  Outcome found = RunMerol(named);
  EXPECT_EQ(found.status, 4);
  std::string log = found.Log(std::string(200, 'a') + ".txt");
  EXPECT_NE(log.find("\n# Look in  - " + longName + "\n"), std::string::npos) << log;

  // The "_" stands for a blank, so the message shows the two halves with a blank between them. The
  // halves differ in case, which shows that the remote is printed as typed.
  std::string remote = std::string(100, 'R') + "_" + std::string(100, 'r');
  Outcome longRemote = RunMerol({{remote, "binkley.log", "/Lx.log"}, kTinyFiles});
  EXPECT_EQ(longRemote.status, 4);
  EXPECT_NE(
      longRemote.out.find("Couldn't find " + std::string(100, 'R') + " " + std::string(100, 'r') + "\n"),
      std::string::npos)
      << longRemote.out;
}

// A socket is no regular file and cannot be opened: the exact lower-case
// name is taken all the same, and named as stored when it fails.
TEST(MailerLogDiscovery, CantOpenShowsTheStoredName) {
  // The readable max.log is there to show that the choice is final: once mailer.log has been
  // taken, a failed open ends the run and no later name is tried.
  Invocation run;
  run.args = {kRemote, "/Lactivity.txt"};
  run.files = {{"max.log", kTinyLog}};
  run.prepare = [] {
    // Binding makes a file of the type socket in the scratch directory. Opening one fails for root
    // as well, whereas a file without read permission would still open when the tests run as root.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The field for the path is short, about a hundred bytes, so the relative name is used and not
    // the full path. snprintf keeps within the field and ends the text with a zero.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "mailer.log");
    (void)!bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  };
  Outcome outcome = RunMerol(run);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, kBanner + "Can't open mailer.log.. (2)\n");
  EXPECT_EQ(outcome.Log("activity.txt"), "\nMerol 0.C - " + std::string(kStamp) +
                                             "\n! Open failed on mailer.log (2)\n^ End Merol " + kStamp +
                                             "\n");
}

}  // namespace
