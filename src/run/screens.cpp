#include "run/screens.h"

#include "base/format.h"
#include "base/version.h"
#include "platform/platform.h"

namespace {

const char* const kRule = "\u2500";  // PC code 196
const char* const kDegree = "\u00b0";  // PC code 248

std::string Rule(int count) {
  std::string rule;
  for (int i = 0; i < count; ++i) rule += kRule;
  return rule;
}

// The second page of every screen: the banner again and the switch list.
void ShowSecondPage() {
  ConsoleWaitForKey();
  ConsoleClearScreen();
  SayAlways(BannerText() + "\n");
  SayAlways(SwitchListText() + "\n");
}

}  // namespace

std::string BannerText() {
  return "\nMerol - System to system clock set utility\n" +
         Format("Version %s for POSIX systems - sets the clock from a FidoNet mailer log\n", kProgramVersion) +
         Rule(62);
}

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

int ShowHelpScreen() {
  SayAlways(BannerText() + "\n");
  SayAlways(UsageText() + "\n");
  SayAlways(std::string("\nMORE ") + kDegree + " ");
  ShowSecondPage();
  SayAlways("\n(6)\n");
  return 6;
}

int ShowSyntaxScreen() {
  SayAlways(BannerText() + "\n" + UsageText() + "\n(6)\n");
  SayAlways("\nMore");
  ShowSecondPage();
  return 6;
}

int ShowMissingRemoteScreen() {
  SayAlways(UsageText() + "\n");
  SayAlways("\nMore");
  ShowSecondPage();
  SayAlways("\n(1)\n");
  return 1;
}

void ShowBanner(const Output& out) { Say(out, BannerText() + "\n"); }
