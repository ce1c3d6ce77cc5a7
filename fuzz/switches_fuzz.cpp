// The two switch passes over an arbitrary argument vector: the input's
// NUL-separated pieces are the arguments after the program name.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "run/switches.h"
#include "support/fuzz.h"

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A switch at `position` was given by an argument that begins with "-" and
// its letter (the first "/" turned into "-" by the first pass).
void CheckPosition(const Arguments& args, int position, char letter, bool whole) {
  if (position == 0) return;
  FUZZ_CHECK(position >= args.FirstSwitchIndex() && position < args.Count());
  const std::string& argument = args.changed[position];
  FUZZ_CHECK(argument.size() >= 2 && argument[0] == '-' && Lower(argument[1]) == letter);
  if (whole) FUZZ_CHECK(argument.size() == 2);
  // Given twice, the later one wins: no later argument carries it.
  for (int i = position + 1; i < args.Count(); ++i) {
    const std::string& later = args.changed[i];
    bool carries =
        later.size() >= 2 && later[0] == '-' && Lower(later[1]) == letter && (!whole || later.size() == 2);
    FUZZ_CHECK(!carries);
  }
}

// The words that ask for the help screen: "?", "H" in either case, an
// argument beginning "-H", "-h" or "-?" ("/" counting as "-"), and "--help".
bool AsksForHelp(const std::string& argument) {
  if (argument == "?" || argument == "h" || argument == "H" || argument == "--help") return true;
  return argument.size() >= 2 && (argument[0] == '-' || argument[0] == '/') &&
         (Lower(argument[1]) == 'h' || argument[1] == '?');
}

// Refused for /o at argument 2 before an argument 3 that is no switch, or
// for an /e, /x, /* or /@ with nothing behind, named on stderr.
void CheckRefusal(const Arguments& args, const SwitchTable& switches, const SwitchRefusal& refusal) {
  if (refusal.told.empty()) {
    FUZZ_CHECK(switches.secondaryObject == 2 && args.Count() > 3);
    FUZZ_CHECK(args.changed[3].empty() || (args.changed[3][0] != '-' && args.changed[3][0] != '/'));
    return;
  }
  bool named = false;
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    const std::string& argument = args.changed[i];
    if (argument.size() != 2 || argument[0] != '-' ||
        std::string("ex*@").find(Lower(argument[1])) == std::string::npos)
      continue;
    const char* needs = argument[1] == '@' ? " needs a character behind it\n" : " needs a text behind it\n";
    named = named || refusal.told == "merol: " + args.typed[i] + needs;
  }
  FUZZ_CHECK(named);
}

// The long options by their names, whatever follows the "=".
const char* const kLongNames[] = {"--max-age", "--tolerance", "--min-links"};

bool IsLongName(const std::string& argument) {
  std::string name = argument.substr(0, argument.find('='));
  for (const char* known : kLongNames)
    if (name == known) return true;
  return false;
}

// A long option's value, read without the product's reader: digits, and
// for --max-age one unit letter; none for anything else.
std::optional<int64_t> LongValue(const std::string& argument) {
  size_t equals = argument.find('=');
  if (equals == std::string::npos) return std::nullopt;
  std::string text = argument.substr(equals + 1);
  int64_t scale = 1;
  if (argument.compare(0, equals, "--max-age") == 0 && !text.empty()) {
    const std::string units = "smhd";
    size_t unit = units.find(text.back());
    if (unit != std::string::npos) {
      scale = unit == 0 ? 1 : unit == 1 ? 60 : unit == 2 ? 3600 : 86400;
      text.pop_back();
    }
  }
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  int64_t value = std::stoll(text) * scale;
  if (value > INT32_MAX || (argument.compare(0, equals, "--min-links") == 0 && value < 1))
    return std::nullopt;
  return value;
}

// Each long option holds the value of the last one given; one with no
// value, or --tolerance or --min-links where the run chooses no links, is
// refused, naming the first.
void CheckLongOptions(const Arguments& args, bool selection) {
  LongOptions options;
  SwitchRefusal refusal = ReadLongOptions(args, selection, options);
  std::optional<int64_t> maxAge, tolerance, minLinks;
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    const std::string& argument = args.typed[i];
    if (!IsLongName(argument)) continue;
    bool selectionOnly = argument.compare(0, 9, "--max-age") != 0;
    std::optional<int64_t> value = LongValue(argument);
    if (!value || (selectionOnly && !selection)) {
      FUZZ_CHECK(refusal.refused &&
                 refusal.told.find(argument.substr(0, argument.find('='))) != std::string::npos);
      return;
    }
    (argument[2] == 'm' && argument[3] == 'a' ? maxAge : argument[2] == 't' ? tolerance : minLinks) = value;
  }
  FUZZ_CHECK(!refusal.refused);
  FUZZ_CHECK(options.maxAgeSeconds == maxAge && options.toleranceSeconds == tolerance &&
             options.minLinks == minLinks);
}

bool StartsLikeASwitch(const std::string& argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

// A number outside the signed 32-bit range, read without the product's
// reader: white space, a sign, then the digits compared as text.
bool Wraps(const std::string& text) {
  size_t i = text.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) return false;
  bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  while (i < text.size() && text[i] == '0') ++i;
  std::string digits;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
  const std::string limit = negative ? "2147483648" : "2147483647";
  return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

bool IsNumber(const std::string& text) {
  size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (text.size() == first) return false;
  for (size_t i = first; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool IsSecondsSwitch(const std::string& argument) {
  return argument.size() >= 2 && argument[0] == '-' &&
         std::string("asm[]").find(Lower(argument[1])) != std::string::npos;
}

bool IsAnySwitch(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  char letter = Lower(argument[1]);
  return std::string("asmexol*@][").find(letter) != std::string::npos ||
         (argument.size() == 2 && std::string("qdnytb").find(letter) != std::string::npos);
}

// One stderr line for each slip, in order: a number typed apart from the
// seconds switch before it, a seconds switch whose number wraps or is no
// whole number, a value whose "/" the "-" form turned into "-", or another
// argument that begins with "/" or "-" and carries no switch.
void CheckSlips(const Arguments& args, const std::vector<std::string>& slips) {
  size_t next = 0;
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    const std::string& typed = args.typed[i];
    const std::string& argument = args.changed[i];
    std::string expected;
    if (IsSecondsSwitch(argument) && Wraps(argument.substr(2))) {
      expected = "merol: " + typed + " is out of range and reads as ";
    } else if (IsSecondsSwitch(argument) && argument.size() > 2 && !IsNumber(argument.substr(2))) {
      expected = "merol: " + typed + " is read as " + typed.substr(0, 2);
    } else if (IsAnySwitch(argument) && Lower(argument[1]) != 'l' && typed[0] == '-' &&
               typed.find('/') != std::string::npos) {
      expected = "merol: " + typed + " is read as " + argument +
                 " (the first / in an argument becomes -): /" + typed.substr(1) + " keeps the /\n";
    } else if (!IsAnySwitch(argument) && i > args.FirstSwitchIndex() && IsNumber(typed) &&
               IsSecondsSwitch(args.changed[i - 1]) && args.changed[i - 1].size() == 2) {
      const std::string& before = args.typed[i - 1];
      expected = "merol: " + typed + " is ignored: " + before + " takes its value with no blank between (" +
                 before + typed + ")\n";
    } else if (!IsAnySwitch(argument) && !IsLongName(typed) && StartsLikeASwitch(typed)) {
      expected = "merol: " + typed + " is no switch and " +
                 (i == 2 ? "is taken as the mailer log name" : "is ignored");
    }
    if (expected.empty()) continue;
    FUZZ_CHECK(next < slips.size() && StartsWith(slips[next], expected));
    ++next;
  }
  FUZZ_CHECK(next == slips.size());
  for (const std::string& slip : slips) FUZZ_CHECK(slip.back() == '\n');
}

}  // namespace

static int FuzzOne(const uint8_t* data, size_t size) {
  std::vector<std::string> typed = {"merol"};
  std::string piece;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      typed.push_back(piece);
      piece.clear();
    } else {
      piece += static_cast<char>(data[i]);
    }
  }
  if (size > 0) typed.push_back(piece);
  if (typed.size() > 300) return 0;
  std::vector<char*> argv;
  for (std::string& argument : typed) argv.push_back(&argument[0]);
  argv.push_back(nullptr);

  for (const std::string& argument : typed) FUZZ_CHECK(IsHelpWord(argument) == AsksForHelp(argument));

  Arguments args = MakeArguments(static_cast<int>(typed.size()), argv.data());
  FUZZ_CHECK(args.typed == typed && args.changed == typed);
  SwitchTable switches;
  ReadSwitchPositions(args, switches);

  // The first pass changes no more than the first "/" of each switch argument.
  FUZZ_CHECK(args.typed == typed && args.changed.size() == typed.size());
  for (int i = 0; i < args.Count(); ++i) {
    const std::string& before = typed[i];
    std::string expected = before;
    if (i >= args.FirstSwitchIndex() && expected.find('/') != std::string::npos)
      expected[expected.find('/')] = '-';
    FUZZ_CHECK(args.changed[i] == expected);
  }

  const struct {
    int SwitchTable::*position;
    char letter;
    bool whole;
  } kSwitches[] = {{&SwitchTable::quiet, 'q', true},
                   {&SwitchTable::dosCopy, 'd', true},
                   {&SwitchTable::noWrite, 'n', true},
                   {&SwitchTable::sameDayOrLater, 'y', true},
                   {&SwitchTable::sameDayOrEarlier, 't', true},
                   {&SwitchTable::binkdMode, 'b', true},
                   {&SwitchTable::addOffset, 'a', false},
                   {&SwitchTable::subtractOffset, 's', false},
                   {&SwitchTable::maxChange, 'm', false},
                   {&SwitchTable::endObject, 'e', false},
                   {&SwitchTable::stopObject, 'x', false},
                   {&SwitchTable::keyword, '*', false},
                   {&SwitchTable::delimiter, '@', false},
                   {&SwitchTable::maxPlus, ']', false},
                   {&SwitchTable::maxMinus, '[', false}};
  for (const auto& s : kSwitches) CheckPosition(args, switches.*s.position, s.letter, s.whole);
  FUZZ_CHECK(switches.activityLog == 0 && switches.secondaryObject == 0);

  CheckSlips(args, FindSlips(args));
  CheckLongOptions(args, false);
  CheckLongOptions(args, true);

  SearchObjects objects;
  std::vector<LogRequest> logs;
  SwitchRefusal refusal = ReadSwitchValues(args, switches, objects, logs);
  for (const auto& s : kSwitches) CheckPosition(args, switches.*s.position, s.letter, s.whole);
  if (refusal.refused) {
    CheckRefusal(args, switches, refusal);
    return 0;
  }
  CheckPosition(args, switches.secondaryObject, 'o', false);
  int previous = 0;
  for (const LogRequest& log : logs) {
    FUZZ_CHECK(log.index > previous && log.index < args.Count());
    previous = log.index;
    const std::string& argument = args.changed[log.index];
    FUZZ_CHECK(argument.size() >= 2 && argument[0] == '-' && Lower(argument[1]) == 'l');
    FUZZ_CHECK(log.name == typed[log.index].substr(2));
  }
  // Nothing empty reaches the search: one delimiter character, a keyword,
  // and end and stop objects with a text when in use; and a remote that is
  // not blank holds something to search for.
  FUZZ_CHECK(objects.exchangeDelimiter.size() == 1);
  FUZZ_CHECK(!objects.keywordSpaced.empty());
  FUZZ_CHECK(!switches.endObject || !objects.endSpaced.empty());
  FUZZ_CHECK(!switches.stopObject || !objects.stopSpaced.empty());
  FUZZ_CHECK(objects.secondarySpaced == Spaced(objects.secondaryRaw));
  FUZZ_CHECK(objects.endSpaced == Spaced(objects.endRaw));
  FUZZ_CHECK(objects.stopSpaced == Spaced(objects.stopRaw));
  FUZZ_CHECK(objects.keywordCompact.find(' ') == std::string::npos);
  FUZZ_CHECK(objects.keywordSpaced.find('_') == std::string::npos);
  if (args.Count() > 1) {
    SetPrimaryObject(args, objects);
    FUZZ_CHECK(objects.primaryRaw == typed[1] && objects.primarySpaced == Spaced(typed[1]));
    if (!RemoteIsBlank(typed[1]))
      FUZZ_CHECK(objects.primarySpaced.find_first_not_of(" \t\n\v\f\r") != std::string::npos);
  }
  // Argument 2 is the mailer log when no switch stands there (or it names a
  // file), whether or not the switch is given again later.
  if (args.Count() > 2 && !args.secondIsSetAside) {
    bool taken = SecondArgumentIsMailerLog(args);
    const std::string& second = args.changed[2];
    bool looksLikeSwitch = false;
    if (second.size() >= 2 && second[0] == '-') {
      char letter = Lower(second[1]);
      bool whole = std::string("qdnytb").find(letter) != std::string::npos;
      bool leading = std::string("asmexol*@][").find(letter) != std::string::npos;
      looksLikeSwitch = leading || (whole && second.size() == 2);
    }
    FUZZ_CHECK(taken == (!looksLikeSwitch && !IsLongName(typed[2])));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzOne(data, size); }
