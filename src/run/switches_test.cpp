// The two switch passes, the help words and the choice of argument 2 as
// mailer log name, on argument vectors.
#include "run/switches.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/system.h"

namespace {

// An argument vector as the platform hands it over; argument 0 is the program.
// Nothing is set aside: that needs an existing file (see MakeArguments below).
Arguments Args(std::vector<std::string> after) {
  // Leaving secondIsSetAside false makes FirstSwitchIndex() return 2, so the passes start right
  // behind the remote. The program name takes index 0, which is why element n of the list a test
  // gives becomes argument n + 1.
  Arguments args;
  args.typed.push_back("merol");
  for (std::string& a : after) args.typed.push_back(a);
  args.changed = args.typed;
  return args;
}

// What both passes leave behind for one command line. syntaxOk is refusal.refused turned round, so
// that a test of the /o check can ask for the verdict alone; that check refuses with an empty
// told, and the text by itself would not show it.
struct Passes {
  Arguments args;
  SwitchTable switches;
  SearchObjects objects;
  std::vector<LogRequest> logs;
  SwitchRefusal refusal;
  bool syntaxOk = true;
};

// Both passes, then what run control does with the /L requests for the table.
Passes Read(std::vector<std::string> after) {
  Passes p;
  p.args = Args(std::move(after));
  // The second pass finds a switch only by a leading "-", so the first pass must have rewritten
  // the "/" by then. In the other order "/a10" would match no row and its number would stay
  // unread.
  ReadSwitchPositions(p.args, p.switches);
  p.refusal = ReadSwitchValues(p.args, p.switches, p.objects, p.logs);
  p.syntaxOk = !p.refusal.refused;
  // The second pass queues /L requests without touching activityLog. Storing the indices in order
  // lets the last one win: requests at 3 and 5 leave 5, and with no request the position stays 0.
  for (const LogRequest& log : p.logs) p.switches.activityLog = log.index;
  return p;
}

// Stops before the values are read, so a position seen here can only come from
// ReadSwitchPositions.
SwitchTable FirstPass(std::vector<std::string> after) {
  Arguments args = Args(std::move(after));
  SwitchTable switches;
  ReadSwitchPositions(args, switches);
  return switches;
}

// Every position of the table, for "sets nothing".
std::vector<int> Positions(const SwitchTable& s) {
  // The list is kept by hand. A position added to SwitchTable must be added here too, or
  // SetsNothing would still answer true when the new switch is set.
  return {s.quiet,     s.activityLog,    s.noWrite,   s.secondaryObject, s.sameDayOrLater, s.sameDayOrEarlier,
          s.addOffset, s.subtractOffset, s.maxChange, s.dosCopy,         s.endObject,      s.stopObject,
          s.keyword,   s.maxMinus,       s.maxPlus,   s.delimiter,       s.binkdMode};
}

// Zero can mean "not given" because indices 0 and 1 belong to the program and the remote, so no
// switch is ever recorded below 2.
bool SetsNothing(const SwitchTable& s) {
  for (int position : Positions(s))
    if (position != 0) return false;
  return true;
}

}  // namespace

// The rewriting looks for the first "/" anywhere in the argument, not just at its start, and does
// so before any lookup. That is why "a/b/c", which is no switch at all, changes as well.
TEST(FirstPass, TurnsTheFirstSlashOfEachSwitchArgumentIntoADash) {
  Arguments args = Args({"2:250/1", "/o2:250/2", "-o2:250/3", "a/b/c", "-q", "plain"});
  SwitchTable switches;
  ReadSwitchPositions(args, switches);
  EXPECT_EQ(args.changed[1], "2:250/1");  // argument 1 is never changed
  EXPECT_EQ(args.changed[2], "-o2:250/2");
  // The search for "/" runs past the leading "-" and hits the one in the address, so the net and
  // node are now joined by "-".
  EXPECT_EQ(args.changed[3], "-o2:250-3");  // typed with "-": the first "/" is the one inside
  EXPECT_EQ(args.changed[4], "a-b/c");      // only the first "/" changes
  EXPECT_EQ(args.changed[5], "-q");
  EXPECT_EQ(args.changed[6], "plain");
  // The typed texts stay for file names.
  EXPECT_EQ(args.typed[2], "/o2:250/2");
  EXPECT_EQ(args.typed[4], "a/b/c");
}

// The switches marked whole in the table, in both prefixes and in both cases. The lookup lowers
// the letter before it compares, so "/q" and "-Q" meet the same row.
TEST(FirstPass, WholeArgumentSwitches) {
  struct Case {
    const char* argument;
    int SwitchTable::*position;
  } cases[] = {{"/q", &SwitchTable::quiet},
               {"-Q", &SwitchTable::quiet},
               {"/d", &SwitchTable::dosCopy},
               {"-D", &SwitchTable::dosCopy},
               {"/n", &SwitchTable::noWrite},
               {"/N", &SwitchTable::noWrite},
               {"/y", &SwitchTable::sameDayOrLater},
               {"-Y", &SwitchTable::sameDayOrLater},
               {"/t", &SwitchTable::sameDayOrEarlier},
               {"-T", &SwitchTable::sameDayOrEarlier}};
  for (const Case& c : cases) {
    SwitchTable s = FirstPass({"2:250/1", "binkley.log", c.argument});
    // The remote is argument 1 and the log name argument 2, which puts the switch under test at 3.
    EXPECT_EQ(s.*c.position, 3) << c.argument;
    SwitchTable none = s;
    // Clearing the expected position in a copy leaves a table that must be empty. This catches a
    // table row that also sets, or is mistaken for, another switch.
    none.*c.position = 0;
    EXPECT_TRUE(SetsNothing(none)) << c.argument;
  }
}

TEST(FirstPass, WholeArgumentSwitchesWithMoreCharactersSetNothing) {
  // A whole switch must be exactly two characters long after the rewriting, so even the trailing
  // blank of "/q " rules it out. "/" and "-" are too short for a lookup, and "q" lacks the prefix.
  for (const char* argument : {"/qx", "-quiet", "/q ", "/dd", "-n1", "/yes", "/t0", "q", "/", "-", ""})
    EXPECT_TRUE(SetsNothing(FirstPass({"2:250/1", "binkley.log", argument}))) << argument;
}

// For these rows only the first two characters count, and the first pass does not look at what
// follows. "/aXYZ" and a bare "/@" therefore get a position here, although the second pass reads
// the one as 0 and refuses the other.
TEST(FirstPass, SwitchesRecognisedByTheirFirstTwoCharacters) {
  struct Case {
    const char* argument;
    int SwitchTable::*position;
  } cases[] = {{"/a3600", &SwitchTable::addOffset},  {"-A", &SwitchTable::addOffset},
               {"/aXYZ", &SwitchTable::addOffset},   {"/s7200", &SwitchTable::subtractOffset},
               {"-S", &SwitchTable::subtractOffset}, {"/m3500", &SwitchTable::maxChange},
               {"/Mx", &SwitchTable::maxChange},     {"/eEnd_of", &SwitchTable::endObject},
               {"-E", &SwitchTable::endObject},      {"/xStop", &SwitchTable::stopObject},
               {"/X", &SwitchTable::stopObject},     {"/*Merol:", &SwitchTable::keyword},
               {"/@-", &SwitchTable::delimiter},     {"/@", &SwitchTable::delimiter},
               {"/]3500", &SwitchTable::maxPlus},    {"/[3500", &SwitchTable::maxMinus}};
  for (const Case& c : cases) {
    SwitchTable s = FirstPass({"2:250/1", "binkley.log", c.argument});
    EXPECT_EQ(s.*c.position, 3) << c.argument;
    SwitchTable none = s;
    none.*c.position = 0;
    EXPECT_TRUE(SetsNothing(none)) << c.argument;
  }
}

// Their positions are tied to the handling of their values: /o may still be refused for where it
// stands, and /L may be given several times with a file name each time. Setting them in the first
// pass would show up here as a nonzero entry.
TEST(FirstPass, OAndLAreLeftToTheSecondPass) {
  EXPECT_TRUE(SetsNothing(FirstPass({"2:250/1", "/o2:250/2", "/Lrun.log", "-l"})));
}

TEST(FirstPass, TheLaterSwitchWins) {
  // The indices are 3 for "/a10", 4 for "/q", 5 for "-a20" and 6 for "/Q". Each pass walks upwards
  // and overwrites, so position and seconds both end up from the later /a, and prefix or case
  // makes no difference.
  Passes p = Read({"2:250/1", "binkley.log", "/a10", "/q", "-a20", "/Q"});
  EXPECT_EQ(p.switches.addOffset, 5);
  EXPECT_EQ(p.switches.addSeconds, 20);
  EXPECT_EQ(p.switches.quiet, 6);
}

TEST(FirstPass, PositionsArePlainIndicesBeyond255Arguments) {
  std::vector<std::string> after = {"2:250/1", "binkley.log"};
  while (after.size() < 400) after.push_back("surplus");
  // Element 255 of the list is argument 256, the first index that would be lost in a single byte.
  after[255] = "/a5";  // index 256
  after[299] = "/q";   // index 300
  after[399] = "/Lx";  // index 400
  Passes p = Read(after);
  EXPECT_EQ(p.switches.addOffset, 256);
  EXPECT_EQ(p.switches.addSeconds, 5);
  EXPECT_EQ(p.switches.quiet, 300);
  ASSERT_EQ(p.logs.size(), 1u);
  EXPECT_EQ(p.logs[0].index, 400);
  EXPECT_EQ(p.switches.activityLog, 400);
  // Index 512 would be 0 after an 8-bit wrap: the switch must still count.
  after.resize(511, "surplus");
  // With 511 elements in place the new one becomes argument 512, and 512 modulo 256 is 0, the
  // value that means "not given".
  after.push_back("-n");
  EXPECT_EQ(FirstPass(after).noWrite, 512);
}

TEST(SecondPass, NumbersBehindTheSwitchCharacters) {
  // Reading skips leading blanks, takes one sign and stops at the first character that is no
  // digit: "3500abc" gives 3500 and "  12" gives 12. The second pass does not complain about the
  // rest; that is left to FindSlips.
  Passes p = Read({"2:250/1", "binkley.log", "/a3600", "/s-7200", "/m3500abc", "/]  12", "/[+9"});
  EXPECT_EQ(p.switches.addSeconds, 3600);
  EXPECT_EQ(p.switches.subtractSeconds, -7200);
  EXPECT_EQ(p.switches.maxChangeSeconds, 3500);
  EXPECT_EQ(p.switches.maxPlusSeconds, 12);
  EXPECT_EQ(p.switches.maxMinusSeconds, 9);
  Passes letters = Read({"2:250/1", "binkley.log", "/aXYZ", "/s"});
  // No digits read as 0, but the switch still has its position. Code that wants to know whether /a
  // was given must look at addOffset, since addSeconds is 0 in either case.
  EXPECT_EQ(letters.switches.addOffset, 3);
  EXPECT_EQ(letters.switches.addSeconds, 0);
  EXPECT_EQ(letters.switches.subtractOffset, 4);
  EXPECT_EQ(letters.switches.subtractSeconds, 0);
}

// Only the first character behind the switch is kept, so ":;," gives ":". The two "/" cases differ
// by prefix: "/@/" spends its first "/" on the prefix and keeps the second, while "-@/" has only
// the value's own "/" to lose and ends as "-".
TEST(SecondPass, Delimiter) {
  EXPECT_EQ(Read({"2:250/1", "binkley.log"}).objects.exchangeDelimiter, "/");
  EXPECT_EQ(Read({"2:250/1", "binkley.log", "-@/"}).objects.exchangeDelimiter, "-");
  EXPECT_EQ(Read({"2:250/1", "binkley.log", "/@/"}).objects.exchangeDelimiter, "/");
  EXPECT_EQ(Read({"2:250/1", "binkley.log", "/@-"}).objects.exchangeDelimiter, "-");
  EXPECT_EQ(Read({"2:250/1", "binkley.log", "/@:;,"}).objects.exchangeDelimiter, ":");
}

TEST(SecondPass, Keyword) {
  SearchObjects defaults = Read({"2:250/1"}).objects;
  EXPECT_EQ(defaults.keywordSpaced, " Merol: ");
  EXPECT_EQ(defaults.keywordCompact, "Merol:");
  SearchObjects same = Read({"2:250/1", "binkley.log", "/*_Merol:_"}).objects;
  EXPECT_EQ(same.keywordSpaced, " Merol: ");
  EXPECT_EQ(same.keywordCompact, "Merol:");
  SearchObjects words = Read({"2:250/1", "binkley.log", "-*Clock_sync:"}).objects;
  EXPECT_EQ(words.keywordSpaced, "Clock sync:");
  EXPECT_EQ(words.keywordCompact, "Clocksync:");
  SearchObjects blanks = Read({"2:250/1", "binkley.log", "/*a b_c"}).objects;
  EXPECT_EQ(blanks.keywordSpaced, "a b c");
  EXPECT_EQ(blanks.keywordCompact, "abc");  // blanks typed as such go too
  // Typed with "-", the first "/" is one inside the text, as for /o, /e and /x.
  SearchObjects dash = Read({"2:250/1", "binkley.log", "-*Merol/v2:"}).objects;
  EXPECT_EQ(dash.keywordSpaced, "Merol-v2:");
  EXPECT_EQ(dash.keywordCompact, "Merol-v2:");
  // A lone blank is a keyword; only its compact form is empty.
  SearchObjects blank = Read({"2:250/1", "binkley.log", "/*_"}).objects;
  // The refusal of empty values looks at the text behind the switch, here "_", before it is
  // spaced. A later user of keywordCompact must therefore be ready for an empty string even though
  // the command line was accepted.
  EXPECT_EQ(blank.keywordSpaced, " ");
  EXPECT_EQ(blank.keywordCompact, "");
}

// Each text is stored twice, raw with its "_" and spaced with blanks instead. Both come from the
// rewritten argument, not from the typed one, so a "/" lost in the first pass is missing from both
// forms.
TEST(SecondPass, EndAndStopObjects) {
  Passes p = Read({"2:250/1", "binkley.log", "/eEnd_of_session", "/xBINK_End"});
  EXPECT_EQ(p.switches.endObject, 3);
  EXPECT_EQ(p.objects.endRaw, "End_of_session");
  EXPECT_EQ(p.objects.endSpaced, "End of session");
  EXPECT_EQ(p.switches.stopObject, 4);
  EXPECT_EQ(p.objects.stopRaw, "BINK_End");
  EXPECT_EQ(p.objects.stopSpaced, "BINK End");
  // Typed with "-", the first "/" is one inside the text.
  Passes dash = Read({"2:250/1", "binkley.log", "-ea/b/c", "-x1/2"});
  EXPECT_EQ(dash.objects.endRaw, "a-b/c");
  EXPECT_EQ(dash.objects.stopRaw, "1-2");
}

// An empty end or stop object, keyword or delimiter would match every line:
// the command line is refused, naming the switch as typed.
TEST(SecondPass, EmptyTextsAreRefused) {
  // The message takes its first two characters from the typed argument, which is why "-E" is told
  // as "-E" and not as "-e" or "/e". An empty value is refused wherever it stands, at argument 2
  // as well as later.
  struct Case {
    std::vector<std::string> after;
    std::string told;
  } cases[] = {
      {{"2:250/1", "binkley.log", "/e"}, "merol: /e needs a text behind it\n"},
      {{"2:250/1", "binkley.log", "-E"}, "merol: -E needs a text behind it\n"},
      {{"2:250/1", "/x", "/q"}, "merol: /x needs a text behind it\n"},
      {{"2:250/1", "binkley.log", "/q", "-*"}, "merol: -* needs a text behind it\n"},
      {{"2:250/1", "binkley.log", "/@"}, "merol: /@ needs a character behind it\n"},
      {{"2:250/1", "binkley.log", "-@"}, "merol: -@ needs a character behind it\n"},
      // The first refusal ends the pass.
      {{"2:250/1", "binkley.log", "/@", "/e"}, "merol: /@ needs a character behind it\n"},
      // Given again with a text, the empty one is refused all the same.
      {{"2:250/1", "binkley.log", "/e", "/eEnd"}, "merol: /e needs a text behind it\n"},
  };
  // The pass returns at the first empty text, so "/@" before "/e" names only /@. For the same
  // reason "/e" followed by "/eEnd" never reaches the second one.
  for (const Case& c : cases) {
    Passes p = Read(c.after);
    EXPECT_TRUE(p.refusal.refused) << c.told;
    EXPECT_EQ(p.refusal.told, c.told);
  }
  // An empty /o or /L stays allowed, as does a text of one blank or one "/".
  for (std::vector<std::string> after :
       std::vector<std::vector<std::string>>{{"2:250/1", "binkley.log", "/o"},
                                             {"2:250/1", "binkley.log", "/L"},
                                             {"2:250/1", "binkley.log", "/e_", "/x/", "-@/", "/*_"}}) {
    // The check counts characters behind the switch after the first pass. "/x/" still has its "/",
    // "-@/" has "-" and "/e_" has "_", so none of them is empty.
    Passes p = Read(after);
    EXPECT_FALSE(p.refusal.refused) << after[2];
    EXPECT_EQ(p.refusal.told, "") << after[2];
  }
  // The prefix is the first "/" and is the one rewritten; the second survives as the value.
  EXPECT_EQ(Read({"2:250/1", "binkley.log", "/x/"}).objects.stopRaw, "/");
}

// The same address given with "-O" arrives as "2:250-2", because the first pass changed its only
// "/". An address has to be typed behind "/o" to stay intact.
TEST(SecondPass, SecondaryObject) {
  Passes slash = Read({"2:250/1", "binkley.log", "/o2:250/2"});
  EXPECT_EQ(slash.switches.secondaryObject, 3);
  EXPECT_EQ(slash.objects.secondaryRaw, "2:250/2");
  EXPECT_EQ(slash.objects.secondarySpaced, "2:250/2");
  Passes dash = Read({"2:250/1", "binkley.log", "-O2:250/2"});
  EXPECT_EQ(dash.objects.secondaryRaw, "2:250-2");
  Passes spaced = Read({"2:250/1", "binkley.log", "/oHarbour_Light"});
  EXPECT_EQ(spaced.objects.secondaryRaw, "Harbour_Light");
  EXPECT_EQ(spaced.objects.secondarySpaced, "Harbour Light");
}

// The rule applies only when /o is argument 2 and an argument 3 exists. It then asks just for a
// leading "-" or "/", not for a known switch: "/unknown" passes, while an empty argument fails.
// "x/y" has become "x-y" by then and still does not begin with a dash. With /o at argument 3, what
// follows it does not matter.
TEST(SecondPass, OAsArgumentTwoNeedsASwitchAfterIt) {
  EXPECT_EQ(Read({"2:250/1", "/o2:250/2", "binkley.log"}).refusal.told, "");  // as ever, the console only
  EXPECT_FALSE(Read({"2:250/1", "/o2:250/2", "binkley.log"}).syntaxOk);
  EXPECT_FALSE(Read({"2:250/1", "-O2:250/2", "x/y"}).syntaxOk);
  EXPECT_FALSE(Read({"2:250/1", "/o2:250/2", ""}).syntaxOk);
  EXPECT_FALSE(Read({"2:250/1", "/o2:250/2", "binkley.log", "/q"}).syntaxOk);
  EXPECT_TRUE(Read({"2:250/1", "/o2:250/2", "/q"}).syntaxOk);
  EXPECT_TRUE(Read({"2:250/1", "/o2:250/2", "-q"}).syntaxOk);
  EXPECT_TRUE(Read({"2:250/1", "/o2:250/2", "/unknown"}).syntaxOk);
  EXPECT_TRUE(Read({"2:250/1", "/o2:250/2"}).syntaxOk);
  EXPECT_TRUE(Read({"2:250/1", "binkley.log", "/o2:250/2", "surplus"}).syntaxOk);
}

// The name is cut from the typed argument, while the switch itself is recognised in the rewritten
// one. Taking both from the same text would either miss "/Lrun.log" or turn "Sub/Run.Log" into
// "Sub-Run.Log". A bare "/L" still makes a request, with an empty name.
TEST(SecondPass, LogRequestsKeepTheTypedName) {
  Passes p = Read({"2:250/1", "binkley.log", "/Lrun.log", "-lSub/Run.Log", "/L", "-L/var/log/merol.log"});
  ASSERT_EQ(p.logs.size(), 4u);
  EXPECT_EQ(p.logs[0].index, 3);
  EXPECT_EQ(p.logs[0].name, "run.log");  // not upper-cased
  EXPECT_EQ(p.logs[1].index, 4);
  EXPECT_EQ(p.logs[1].name, "Sub/Run.Log");  // the first pass made it "-lSub-Run.Log"
  EXPECT_EQ(p.logs[2].name, "");
  EXPECT_EQ(p.logs[3].name, "/var/log/merol.log");
}

// Each value is far longer than a small fixed buffer would hold, and the "_end" at the tail shows
// that the last characters arrive and are still spaced. For /a, neither 150 blanks nor a long run
// of zeros in front of 3600 may change the number.
TEST(SecondPass, LongTextsAreNotTruncated) {
  std::string longText(300, 'x');
  longText += "_end";
  Passes p = Read({std::string(200, 'r'), "binkley.log", "/o" + longText, "/e" + longText, "/x" + longText,
                   "/*" + longText, "/L" + std::string(250, 'n') + ".log",
                   "/a" + std::string(150, ' ') + "000000000000000000000000000000000000000000000000003600"});
  EXPECT_EQ(p.objects.secondaryRaw, longText);
  EXPECT_EQ(p.objects.endRaw, longText);
  EXPECT_EQ(p.objects.stopRaw, longText);
  EXPECT_EQ(p.objects.stopSpaced, std::string(300, 'x') + " end");
  EXPECT_EQ(p.objects.keywordSpaced, std::string(300, 'x') + " end");
  EXPECT_EQ(p.objects.keywordCompact, std::string(300, 'x') + "end");
  ASSERT_EQ(p.logs.size(), 1u);
  EXPECT_EQ(p.logs[0].name, std::string(250, 'n') + ".log");
  EXPECT_EQ(p.switches.addSeconds, 3600);
  // Neither pass fills the primary object, so a caller has to make this call itself.
  SetPrimaryObject(p.args, p.objects);
  EXPECT_EQ(p.objects.primaryRaw, std::string(200, 'r'));
}

// FindSlips looks switches up in the rewritten arguments, so the first pass has to run before it.
// The second pass is not needed: slips are found even on a command line that it would refuse.
std::vector<std::string> Slips(std::vector<std::string> after) {
  Arguments args = Args(std::move(after));
  SwitchTable switches;
  ReadSwitchPositions(args, switches);
  return FindSlips(args);
}

TEST(Slips, ArgumentsThatLookLikeSwitchesButAreNone) {
  // The suggestion is built letter by letter from the typed argument, skipping any further "/" or
  // "-", and is given up at the first letter that is no whole-argument switch. "/QnqDB" gives /Q
  // and /n, skips the second q as a repeat, then adds /D and /B. "/qa" gives no suggestion, since
  // /a takes a value. For "/" and "--" no letters remain, so nothing is suggested.
  struct Case {
    std::vector<std::string> after;
    std::vector<std::string> told;
  } cases[] = {
      {{"2:250/1", "binkley.log", "/nq"}, {"merol: /nq is no switch and is ignored: did you mean /n /q?\n"}},
      {{"2:250/1", "binkley.log", "-nq"}, {"merol: -nq is no switch and is ignored: did you mean -n -q?\n"}},
      {{"2:250/1", "binkley.log", "/n/q"},
       {"merol: /n/q is no switch and is ignored: did you mean /n /q?\n"}},
      {{"2:250/1", "binkley.log", "-n/q"},
       {"merol: -n/q is no switch and is ignored: did you mean -n -q?\n"}},
      // Each letter once, in the order and the case typed.
      {{"2:250/1", "binkley.log", "/nn"}, {"merol: /nn is no switch and is ignored: did you mean /n?\n"}},
      {{"2:250/1", "binkley.log", "/QnqDB"},
       {"merol: /QnqDB is no switch and is ignored: did you mean /Q /n /D /B?\n"}},
      {{"2:250/1", "binkley.log", "--n"}, {"merol: --n is no switch and is ignored: did you mean -n?\n"}},
      // Not a run of whole-argument switch letters.
      {{"2:250/1", "binkley.log", "/q2"}, {"merol: /q2 is no switch and is ignored\n"}},
      {{"2:250/1", "binkley.log", "--dry-run"}, {"merol: --dry-run is no switch and is ignored\n"}},
      {{"2:250/1", "binkley.log", "/qa"}, {"merol: /qa is no switch and is ignored\n"}},
      {{"2:250/1", "binkley.log", "/"}, {"merol: / is no switch and is ignored\n"}},
      {{"2:250/1", "binkley.log", "--"}, {"merol: -- is no switch and is ignored\n"}},
      {{"2:250/1", "binkley.log", "-%s%n"}, {"merol: -%s%n is no switch and is ignored\n"}},
      // At argument 2 it is the mailer log name.
      {{"2:250/1", "/nq"},
       {"merol: /nq is no switch and is taken as the mailer log name: did you mean /n /q?\n"}},
      {{"2:250/1", "-zz", "/qd"},
       {"merol: -zz is no switch and is taken as the mailer log name\n",
        "merol: /qd is no switch and is ignored: did you mean /q /d?\n"}},
      // Once per argument, in command-line order.
      {{"2:250/1", "binkley.log", "/nq", "/q", "/nq"},
       {"merol: /nq is no switch and is ignored: did you mean /n /q?\n",
        "merol: /nq is no switch and is ignored: did you mean /n /q?\n"}},
      // Switches, and arguments that do not begin with "/" or "-", are no slips.
      {{"2:250/1", "binkley.log", "/n", "-Q", "/a5", "/eEnd", "/o", "/L", "/b", "surplus", "n/q", ""}, {}},
      {{"2:250/1", "binkley.log"}, {}},
      {{"2:250/1"}, {}},
  };
  // The whole list is compared, so an extra message, a missing one or a wrong order fails too.
  for (const Case& c : cases) EXPECT_EQ(Slips(c.after), c.told) << c.after.back();
}

// The test for a number typed apart comes before the one for unknown switches. That is why "-3600"
// behind "-A" gets the hint about the blank and is not called "no switch", and why a lone "-",
// which has no digits, falls through to the other message. The argument directly before must be a
// bare seconds switch: "/m5" already has its value, /e takes a text, and a "/q" in between breaks
// the link.
TEST(Slips, ANumberTypedApartFromItsSwitch) {
  struct Case {
    std::vector<std::string> after;
    std::vector<std::string> told;
  } cases[] = {
      {{"2:250/1", "/m", "3600"},
       {"merol: 3600 is ignored: /m takes its value with no blank between (/m3600)\n"}},
      {{"2:250/1", "binkley.log", "-A", "-3600"},
       {"merol: -3600 is ignored: -A takes its value with no blank between (-A-3600)\n"}},
      {{"2:250/1", "binkley.log", "/s", "+60", "/q"},
       {"merol: +60 is ignored: /s takes its value with no blank between (/s+60)\n"}},
      {{"2:250/1", "binkley.log", "/[", "10"},
       {"merol: 10 is ignored: /[ takes its value with no blank between (/[10)\n"}},
      {{"2:250/1", "binkley.log", "/]", "10"},
       {"merol: 10 is ignored: /] takes its value with no blank between (/]10)\n"}},
      // Only after a seconds switch with nothing behind, and only a number.
      {{"2:250/1", "binkley.log", "/m5", "3600"}, {}},
      {{"2:250/1", "binkley.log", "/e", "3600"}, {}},
      {{"2:250/1", "binkley.log", "/m", "3600s"}, {}},
      {{"2:250/1", "binkley.log", "/m", "-"}, {"merol: - is no switch and is ignored\n"}},
      {{"2:250/1", "binkley.log", "/m", "/q", "3600"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Slips(c.after), c.told) << c.after.back();
}

// The numbers are folded into 32 bits with a sign: 4294967371 less 4294967296 leaves 75, and
// 2147483648 becomes -2147483648. "99999999999x" is also no whole number, but the range test comes
// first and an argument gets one message at most, so only the wrap is told: 99999999999 less 23
// times 4294967296 is 1215752191.
TEST(Slips, NumbersThatWrap) {
  struct Case {
    std::vector<std::string> after;
    std::vector<std::string> told;
  } cases[] = {
      {{"2:250/1", "/m4294967371"}, {"merol: /m4294967371 is out of range and reads as 75\n"}},
      {{"2:250/1", "binkley.log", "-a2147483648"},
       {"merol: -a2147483648 is out of range and reads as -2147483648\n"}},
      {{"2:250/1", "binkley.log", "/s-2147483649"},
       {"merol: /s-2147483649 is out of range and reads as 2147483647\n"}},
      {{"2:250/1", "binkley.log", "/]99999999999x"},
       {"merol: /]99999999999x is out of range and reads as 1215752191\n"}},
      {{"2:250/1", "binkley.log", "/[  -4294967296"},
       {"merol: /[  -4294967296 is out of range and reads as 0\n"}},
      // At the edges, and with leading zeros, nothing wraps.
      {{"2:250/1", "binkley.log", "/m2147483647", "/a-2147483648", "/s000000000000003600"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Slips(c.after), c.told) << c.after.back();
  // The value still wraps as DOS read it.
  EXPECT_EQ(Read({"2:250/1", "/m4294967371"}).switches.maxChangeSeconds, 75);
}

// The message shows the typed prefix and letter followed by the number really read, so "/M1h" is
// told as "/M1" and "-a0x10" as "-a0". A leading blank counts as a slip although "/[ 30" still
// reads as 30. A path such as "/mnt/fido.log" matches /m by its first two characters and has no
// digits behind them, hence "/m0". The added words about the file name appear only at argument 2,
// where a log name could stand.
TEST(Slips, NumbersThatAreNoWholeNumber) {
  struct Case {
    std::vector<std::string> after;
    std::vector<std::string> told;
  } cases[] = {
      {{"2:250/1", "binkley.log", "/a1e3"},
       {"merol: /a1e3 is read as /a1: a number of seconds is digits only\n"}},
      {{"2:250/1", "binkley.log", "/M1h"},
       {"merol: /M1h is read as /M1: a number of seconds is digits only\n"}},
      {{"2:250/1", "binkley.log", "-a0x10"},
       {"merol: -a0x10 is read as -a0: a number of seconds is digits only\n"}},
      {{"2:250/1", "binkley.log", "/[ 30"},
       {"merol: /[ 30 is read as /[30: a number of seconds is digits only\n"}},
      // A mistyped path at argument 2 reads as /s or /m.
      {{"2:250/1", "/srv/fido/binkly.log"},
       {"merol: /srv/fido/binkly.log is read as /s0: a number of seconds is digits only, and no file has "
        "that "
        "name\n"}},
      {{"2:250/1", "binkley.log", "/mnt/fido.log"},
       {"merol: /mnt/fido.log is read as /m0: a number of seconds is digits only\n"}},
      // Whole numbers, signs included, and nothing at all are no slips.
      {{"2:250/1", "binkley.log", "/a+5", "/s-5", "/m0", "/]", "/[07"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Slips(c.after), c.told) << c.after.back();
}

// A loss is reported when the argument was typed with "-" and the first pass changed it. The
// advice swaps the first character for "/", which then takes the rewriting on itself: "/o2:250/5"
// becomes "-o2:250/5". "-Llogs/merol.log" is changed as well, but its name is read from the typed
// text, so nothing is lost and nothing is told.
TEST(Slips, ASlashTurnedIntoADashInsideAValue) {
  struct Case {
    std::vector<std::string> after;
    std::vector<std::string> told;
  } cases[] = {
      {{"2:250/1", "binkley.log", "-o2:250/5"},
       {"merol: -o2:250/5 is read as -o2:250-5 (the first / in an argument becomes -): /o2:250/5 keeps the "
        "/\n"}},
      {{"2:250/1", "binkley.log", "-@/"},
       {"merol: -@/ is read as -@- (the first / in an argument becomes -): /@/ keeps the /\n"}},
      {{"2:250/1", "binkley.log", "-eEnd/of/it"},
       {"merol: -eEnd/of/it is read as -eEnd-of/it (the first / in an argument becomes -): /eEnd/of/it keeps "
        "the /\n"}},
      // Typed with "/", the value keeps its "/"; the /L name is taken as typed.
      {{"2:250/1", "binkley.log", "/o2:250/5", "-Llogs/merol.log", "/x/"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Slips(c.after), c.told) << c.after.back();
}

// The text comes from args.typed, and the passes start at argument 2 or later, so the "/" of an
// address stays. As with the other objects, only the spaced form turns "_" into blanks.
TEST(PrimaryObject, IsArgumentOneAsTyped) {
  Passes p = Read({"2:250/1", "binkley.log"});
  SetPrimaryObject(p.args, p.objects);
  EXPECT_EQ(p.objects.primaryRaw, "2:250/1");
  EXPECT_EQ(p.objects.primarySpaced, "2:250/1");
  Passes named = Read({"Harbour_Light_BBS"});
  SetPrimaryObject(named.args, named.objects);
  EXPECT_EQ(named.objects.primaryRaw, "Harbour_Light_BBS");
  EXPECT_EQ(named.objects.primarySpaced, "Harbour Light BBS");
}

// One character that is neither "_" nor white space is enough to make a remote usable. The empty
// string counts as blank because there is nothing in it to object to, while the control character
// "\x01" is not white space and so passes.
TEST(PrimaryObject, BlankRemotes) {
  for (const char* remote : {"", "_", " ", "\t", "___", " _\t_ ", "\r\n"})
    EXPECT_TRUE(RemoteIsBlank(remote)) << "[" << remote << "]";
  for (const char* remote : {"2:250/1", "_x", " 1 ", "-", ".", "\x01"})
    EXPECT_FALSE(RemoteIsBlank(remote)) << "[" << remote << "]";
}

// Behind a single "-" or "/" only the next character is looked at, so "/HELP", "-hx" and "/?x" all
// count. Without a prefix the word must be just "?", "h" or "H". "--help" needs its own exact
// comparison, since its second character is "-"; that is why "--HELP" and "--h" are not accepted.
TEST(IsHelpWord, Words) {
  for (const char* word :
       {"?", "h", "H", "-h", "/h", "-H", "/H", "-help", "/HELP", "--help", "-?", "/?", "/?x", "-hx"})
    EXPECT_TRUE(IsHelpWord(word)) << word;
  for (const char* word : {"??", "hh", "help", "H?", "-", "/", "", "--version", "--HELP", "--h", "-x", "\\h",
                           "\\?", "2:250/1", "-q", " h", "?h"})
    EXPECT_FALSE(IsHelpWord(word)) << word;
}

TEST(SecondArgument, IsTheMailerLogWhenNoSwitchStandsThere) {
  // With no argument 2 the answer must come from the count, before anything is read at index 2.
  EXPECT_FALSE(SecondArgumentIsMailerLog(Read({"2:250/1"}).args));
  struct Case {
    std::vector<std::string> after;
    bool isLog;
  } cases[] = {
      {{"2:250/1", "binkley.log"}, true},
      {{"2:250/1", "binkley.log", "/q"}, true},
      {{"2:250/1", "logs/binkley.log"}, true},
      {{"2:250/1", "/zz"}, true},  // unrecognised switch: the mailer log name
      {{"2:250/1", "-Zz.log"}, true},
      {{"2:250/1", "/qx"}, true},
      {{"2:250/1", "/q", "other.log"}, false},
      {{"2:250/1", "-Q"}, false},
      {{"2:250/1", "/n"}, false},
      {{"2:250/1", "/a3600"}, false},
      {{"2:250/1", "/srv/fido/binkley.log"}, false},  // a mistyped path reads as /s
      {{"2:250/1", "/o2:250/2"}, false},
      {{"2:250/1", "/Lrun.log"}, false},
      {{"2:250/1", "/@"}, false},
      {{"2:250/1", "/*"}, false},
      // A switch given again later still stands at 2.
      {{"2:250/1", "/a1", "/a2"}, false},
      {{"2:250/1", "/Lfirst.log", "/Lsecond.log"}, false},
      {{"2:250/1", "/n", "/n"}, false},
      {{"2:250/1", "/q", "binkley.log", "/q"}, false},
  };
  for (const Case& c : cases) {
    Passes p = Read(c.after);
    EXPECT_EQ(SecondArgumentIsMailerLog(p.args), c.isLog) << c.after[1];
  }
}

// A directory of the test's own under the system's temporary one.
std::filesystem::path ScratchDirectory() {
  // The process id keeps test programs running side by side apart. Tests within one process share
  // the path, so a second call wipes what the first one left there, and two such directories
  // cannot be in use at once.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("merol-switches-" + std::to_string(platform::ProcessId()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  return dir;
}

TEST(SecondArgument, AnExistingFileIsSetAsideBeforeTheSwitchPasses) {
  std::string dir = ScratchDirectory().generic_string();
  std::string file = dir + "/binkley.log";  // "/tmp/..." would otherwise read as "-tmp/..."
  std::FILE* f = std::fopen(file.c_str(), "w");
  // Ends the test here if the file could not be made, since fclose must not be given a null
  // pointer.
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  std::vector<std::string> typed = {"merol", "2:250/1", file, "/q"};
  std::vector<char*> argv;
  // The pointers lead into the strings of typed, so that vector must not grow or change while argv
  // is in use.
  for (std::string& t : typed) argv.push_back(&t[0]);
  Arguments args = MakeArguments(static_cast<int>(argv.size()), argv.data());
  EXPECT_TRUE(args.secondIsSetAside);
  SwitchTable switches;
  ReadSwitchPositions(args, switches);
  // With argument 2 set aside the first pass starts at 3. Otherwise the leading "/" of a Unix path
  // would have become "-" here.
  EXPECT_EQ(args.changed[2], file);  // neither pass sees it
  // Setting a file aside does not renumber anything; positions still count from the program name.
  EXPECT_EQ(switches.quiet, 3);
  EXPECT_TRUE(SecondArgumentIsMailerLog(args));

  // A directory counts too; a name that does not exist does not.
  std::vector<std::string> asDir = {"merol", "2:250/1", dir};
  std::vector<char*> dirArgv = {&asDir[0][0], &asDir[1][0], &asDir[2][0]};
  EXPECT_TRUE(MakeArguments(3, dirArgv.data()).secondIsSetAside);
  std::vector<std::string> missing = {"merol", "2:250/1", dir + "/nosuch.log"};
  std::vector<char*> missingArgv = {&missing[0][0], &missing[1][0], &missing[2][0]};
  EXPECT_FALSE(MakeArguments(3, missingArgv.data()).secondIsSetAside);
  std::vector<std::string> one = {"merol", "2:250/1"};
  std::vector<char*> oneArgv = {&one[0][0], &one[1][0]};
  // MakeArguments checks the count before it looks at argument 2, which does not exist here.
  EXPECT_FALSE(MakeArguments(2, oneArgv.data()).secondIsSetAside);

  std::filesystem::remove_all(dir);
}

TEST(SecondArgument, AFileNamedLikeASwitchIsTheMailerLog) {
  std::filesystem::path dir = ScratchDirectory();
  std::filesystem::path saved = std::filesystem::current_path();
  // The file has to be reachable by the bare name "-q", as a path in front would no longer look
  // like a switch. The working directory belongs to the whole process, which is why the old one is
  // saved first and put back at the end.
  std::filesystem::current_path(dir);
  std::FILE* f = std::fopen("-q", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  std::vector<std::string> typed = {"merol", "2:250/1", "-q"};
  std::vector<char*> argv = {&typed[0][0], &typed[1][0], &typed[2][0]};
  Arguments args = MakeArguments(3, argv.data());
  SwitchTable switches;
  ReadSwitchPositions(args, switches);
  // The passes begin at argument 3, past the end of this command line, so /q is not set although
  // the text matches it exactly.
  EXPECT_EQ(switches.quiet, 0);
  // The file found by MakeArguments decides before any switch lookup; the lookup alone would find
  // the row for "-q" and answer false.
  EXPECT_TRUE(SecondArgumentIsMailerLog(args));

  // Leave the directory before deleting it, because some systems refuse to remove the current one.
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(dir);
}
