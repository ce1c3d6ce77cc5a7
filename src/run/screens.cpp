/*
 * Builds the fixed screen texts and puts them on the console. The text functions only return
 * strings; the functions that show a screen print them and return the errorlevel, which run.cpp
 * takes as the end of the run. The DOS screens have two pages with a wait for a key between them,
 * while the Unix help and the version are one piece of output and end with 0. Only the banner
 * heeds /q, so it has to be shown after the switches are read; the other screens print regardless.
 */
#include "run/screens.h"

#include "base/format.h"
#include "base/version.h"
#include "platform/console.h"
#include "platform/system.h"

namespace {

// A string and not a char, since the character takes several bytes in UTF-8; Rule therefore
// appends it piece by piece.
const char* const kRule = "\u2500";    // PC code 196
const char* const kDegree = "\u00b0";  // PC code 248

// The count is in characters, not bytes: Rule(62) is 62 columns wide but 186 bytes long in UTF-8,
// so the size of the result says nothing about its width. A count of zero or less gives an empty
// string.
std::string Rule(int count) {
  std::string rule;
  for (int i = 0; i < count; ++i) rule += kRule;
  return rule;
}

// The second page of every screen: the banner again and the switch list.
void ShowSecondPage() {
  // The wait has to come before the clearing, or the first page would be wiped before anyone could
  // read it. Callers print their prompt, with no newline after it, just before this.
  platform::ConsoleWaitForKey();
  platform::ConsoleClearScreen();
  StdoutEvenIfQuiet(BannerText() + "\n");
  StdoutEvenIfQuiet(SwitchListText() + "\n");
}

}  // namespace

// Begins with an empty line and ends at the rule without a newline, so each caller adds its own.
// Format returns a std::string, which is what lets the literal before it be joined with +.
std::string BannerText() {
  return "\nMerol - System to system clock set utility\n" +
         Format("Version %s for %s - sets the clock from a FidoNet mailer log\n", kProgramVersion,
                platform::SystemsName()) +
         Rule(62);
}

// Has no newline at its end; callers add it. The errorlevels are plain text here and again in
// UnixHelpText, so a change to what a run returns has to be carried into both by hand.
std::string UsageText() {
  return "Usage - Merol [zone:node/net] [logfile] [-q] [-e<End>] [-l<Mrol.log>\n"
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
}

std::string SwitchListText() {
  // The heading is as wide as the banner's rule above it: 9 + 45 characters of text + 8 = 62. A
  // change to the wording needs the two counts adjusted to keep that width.
  return Rule(9) + " Command line switches (preceded by / or - ) " + Rule(8) +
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
}

// Everything a run, a script and the links report take, in one screen; the
// manual tells the rest.
std::string UnixHelpText() {
  // The defaults told here (24h, 10 and 3) are typed into the text, not taken from the code that
  // applies them, so they must be kept in step by hand. Only the last line goes through Format,
  // for the manual's name; a percent sign added above it needs no doubling.
  return "Usage: merol <remote> [mailer-log] [switch ...]\n"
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
         "The DOS screens stay: \"merol -\" shows the switch screen and \"merol /?\"\n" +
         Format("or \"merol /h\" the help screen. See %s for the whole story.\n", platform::Manual());
}

// Unlike the banner and the DOS texts, this brings its own newline.
std::string VersionText() { return Format("%s (merol %s)\n", kVersionLabel, kPackageVersion); }

// Ends with 6 even though the help was asked for, as UnixHelpText tells under its exit status. The
// number is printed after the second page, so it is the last thing left on the screen.
int ShowHelpScreen() {
  StdoutEvenIfQuiet(BannerText() + "\n");
  StdoutEvenIfQuiet(UsageText() + "\n");
  // The std::string is needed because two char pointers cannot be added.
  StdoutEvenIfQuiet(std::string("\nMORE ") + kDegree + " ");
  ShowSecondPage();
  StdoutEvenIfQuiet("\n(6)\n");
  return 6;
}

// Shown when argument 1 starts with "-", "/" or "\" and the run is not a consensus run, as with
// "merol -". Here the errorlevel stands at the foot of the first page, before the key is awaited,
// not after the second page as on the other two DOS screens.
int ShowSyntaxScreen() {
  StdoutEvenIfQuiet(BannerText() + "\n" + UsageText() + "\n(6)\n");
  StdoutEvenIfQuiet("\nMore");
  ShowSecondPage();
  return 6;
}

// The first page leaves out the banner because ReadCommandLine has already called ShowBanner by
// the time it finds the remote missing; the second page prints its own. The returned 1 matches the
// number printed last.
int ShowMissingRemoteScreen() {
  StdoutEvenIfQuiet(UsageText() + "\n");
  StdoutEvenIfQuiet("\nMore");
  ShowSecondPage();
  StdoutEvenIfQuiet("\n(1)\n");
  return 1;
}

// Relies on out.quiet, which ReadSwitches sets; called any earlier, it would print in spite of /q.
void ShowBanner(Output& out) { StdoutUnlessQuiet(out, BannerText() + "\n"); }

// The 0 still ends the run: the caller tests whether a RunEnd holds a value, not whether that
// value is nonzero.
int ShowUnixHelp() {
  StdoutEvenIfQuiet(UnixHelpText());
  return 0;
}

int ShowVersion() {
  StdoutEvenIfQuiet(VersionText());
  return 0;
}
