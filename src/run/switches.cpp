#include "run/switches.h"

#include "base/files.h"
#include "base/format.h"
#include "base/numbers.h"
#include "base/text.h"

namespace {

std::string Behind(const std::string& argument) { return argument.size() > 2 ? argument.substr(2) : ""; }

std::string Compact(const std::string& spaced) {
  std::string compact;
  for (char c : spaced)
    if (c != ' ') compact += c;
  return compact;
}

// What the second pass takes from the text behind the two switch characters.
enum class Value { kNone, kSeconds, kSecondary, kText, kKeyword, kDelimiter, kLog };

// One switch: its letter behind the "-" (lower case), whether it is the
// whole argument or only its first two characters, where its position goes,
// and what becomes of its value.
struct SwitchRow {
  char letter;
  bool whole;
  int SwitchTable::*position;
  Value value;
  int32_t SwitchTable::*seconds;    // Value::kSeconds
  std::string SearchObjects::*raw;  // Value::kSecondary and Value::kText
  std::string SearchObjects::*spaced;
};

// In the order of the switch list.
const SwitchRow kSwitches[] = {
    {'q', true, &SwitchTable::quiet, Value::kNone, nullptr, nullptr, nullptr},
    {'l', false, &SwitchTable::activityLog, Value::kLog, nullptr, nullptr, nullptr},
    {'n', true, &SwitchTable::noWrite, Value::kNone, nullptr, nullptr, nullptr},
    {'o', false, &SwitchTable::secondaryObject, Value::kSecondary, nullptr, &SearchObjects::secondaryRaw,
     &SearchObjects::secondarySpaced},
    {'y', true, &SwitchTable::sameDayOrLater, Value::kNone, nullptr, nullptr, nullptr},
    {'t', true, &SwitchTable::sameDayOrEarlier, Value::kNone, nullptr, nullptr, nullptr},
    {'a', false, &SwitchTable::addOffset, Value::kSeconds, &SwitchTable::addSeconds, nullptr, nullptr},
    {'s', false, &SwitchTable::subtractOffset, Value::kSeconds, &SwitchTable::subtractSeconds, nullptr,
     nullptr},
    {'m', false, &SwitchTable::maxChange, Value::kSeconds, &SwitchTable::maxChangeSeconds, nullptr, nullptr},
    {'d', true, &SwitchTable::dosCopy, Value::kNone, nullptr, nullptr, nullptr},
    {'e', false, &SwitchTable::endObject, Value::kText, nullptr, &SearchObjects::endRaw,
     &SearchObjects::endSpaced},
    {'x', false, &SwitchTable::stopObject, Value::kText, nullptr, &SearchObjects::stopRaw,
     &SearchObjects::stopSpaced},
    {'*', false, &SwitchTable::keyword, Value::kKeyword, nullptr, nullptr, nullptr},
    {'[', false, &SwitchTable::maxMinus, Value::kSeconds, &SwitchTable::maxMinusSeconds, nullptr, nullptr},
    {']', false, &SwitchTable::maxPlus, Value::kSeconds, &SwitchTable::maxPlusSeconds, nullptr, nullptr},
    {'@', false, &SwitchTable::delimiter, Value::kDelimiter, nullptr, nullptr, nullptr},
    {'b', true, &SwitchTable::binkdMode, Value::kNone, nullptr, nullptr, nullptr},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The switch an argument carries, as the first pass left it; none for an
// argument that is no switch.
const SwitchRow* FindSwitch(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '-') return nullptr;
  for (const SwitchRow& row : kSwitches)
    if (row.letter == Lower(argument[1]) && (!row.whole || argument.size() == 2)) return &row;
  return nullptr;
}

// /o and /L take their positions with their values, in the second pass.
bool TakesPositionInFirstPass(const SwitchRow& row) {
  return row.value != Value::kSecondary && row.value != Value::kLog;
}

// /o at argument 2 must be followed by a switch, or by nothing.
bool SecondaryObjectStandsAlone(const Arguments& args, int index) {
  if (index != 2 || args.Count() <= 3) return true;
  const std::string& next = args.changed[3];
  return StartsWith(next, "-") || StartsWith(next, "/");
}

// An empty /e or /x would end every session at its first line, an empty
// keyword or delimiter would match anywhere: none of them can be meant. An
// empty /o or /L stays allowed, as in DOS.
bool NeedsAValue(const SwitchRow& row) {
  return row.value == Value::kText || row.value == Value::kKeyword || row.value == Value::kDelimiter;
}

const char* NeededValue(const SwitchRow& row) {
  return row.value == Value::kDelimiter ? "a character" : "a text";
}

// The switches meant by letters of whole-argument switches run together
// ("/nq" or "/n/q" for "/n /q"), each once and with the prefix typed; empty
// when the argument is no such run.
std::string GluedSwitches(const std::string& typed) {
  std::string meant, letters;
  for (size_t i = 1; i < typed.size(); ++i) {
    char c = typed[i];
    if (c == '/' || c == '-') continue;
    const SwitchRow* row = FindSwitch(std::string("-") + c);
    if (!row || !row->whole) return "";
    if (letters.find(row->letter) != std::string::npos) continue;
    letters += row->letter;
    meant += (meant.empty() ? "" : " ") + std::string(1, typed[0]) + c;
  }
  return meant;
}

// At argument 2 an argument that is no switch is the mailer log name.
std::string NoSwitchSlip(const std::string& typed, int index) {
  std::string meant = GluedSwitches(typed);
  return "merol: " + typed + " is no switch and " +
         (index == 2 ? "is taken as the mailer log name" : "is ignored") +
         (meant.empty() ? "" : ": did you mean " + meant + "?") + "\n";
}

// Digits with an optional sign, and nothing else.
bool IsWholeNumber(const std::string& text) {
  size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  return text.size() > first && text.find_first_not_of("0123456789", first) == std::string::npos;
}

// "/m 3600": a seconds switch with nothing behind, then a number.
bool IsValueTypedApart(const Arguments& args, int index) {
  if (index <= args.FirstSwitchIndex() || !IsWholeNumber(args.typed[index])) return false;
  const SwitchRow* before = FindSwitch(args.changed[index - 1]);
  return before && before->value == Value::kSeconds && args.changed[index - 1].size() == 2;
}

// "/a1e3", "/m1h", "/srv/fido/binkly.log": DOS read the digits there were.
std::string NotWholeSlip(const Arguments& args, int index) {
  const std::string& typed = args.typed[index];
  return "merol: " + typed + " is read as " + typed.substr(0, 2) +
         std::to_string(ReadDecimal(Behind(args.changed[index]))) + ": a number of seconds is digits only" +
         (index == 2 ? ", and no file has that name" : "") + "\n";
}

// "-o2:250/5": in the "-" form the first "/" is the value's, and DOS turned
// it into "-"; typed with "/", the value keeps it. The /L name is taken as
// typed.
bool ValueLostItsSlash(const Arguments& args, int index, const SwitchRow& row) {
  return row.value != Value::kNone && row.value != Value::kLog && args.typed[index][0] == '-' &&
         args.typed[index] != args.changed[index];
}

std::string LostSlashSlip(const Arguments& args, int index) {
  const std::string& typed = args.typed[index];
  return "merol: " + typed + " is read as " + args.changed[index] +
         " (the first / in an argument becomes -): /" + typed.substr(1) + " keeps the /\n";
}

void TakeText(const SwitchRow& row, const std::string& text, SearchObjects& objects) {
  objects.*row.raw = text;
  objects.*row.spaced = Spaced(text);
}

// What a long option's value is, after its "="; a mode has none.
enum class LongValue { kMode, kDuration, kSeconds, kCount };

struct LongOptionRow {
  const char* name;
  LongValue value;
  std::optional<int32_t> LongOptions::*field;
  bool selectionOnly;  // only where the run chooses among links
  const char* wanted;  // the value asked for, as the refusal words it
};

// A mode stands as argument 1; the others anywhere from argument 2 on.
const LongOptionRow kLongOptions[] = {
    {"--consensus", LongValue::kMode, nullptr, false, ""},
    {"--max-age", LongValue::kDuration, &LongOptions::maxAgeSeconds, false,
     "a duration such as 90m, 24h or 2d"},
    {"--tolerance", LongValue::kSeconds, &LongOptions::toleranceSeconds, true, "a number of seconds"},
    {"--min-links", LongValue::kCount, &LongOptions::minLinks, true, "a number of links, 1 or more"},
};

const LongOptionRow* FindLongOption(const std::string& argument) {
  std::string name = argument.substr(0, argument.find('='));
  for (const LongOptionRow& row : kLongOptions)
    if (name == row.name && row.value != LongValue::kMode) return &row;
  return nullptr;
}

// Digits, and for a duration a unit: s, m, h or d (seconds without one).
std::optional<int32_t> LongOptionValue(LongValue kind, const std::string& text) {
  size_t digits = text.find_first_not_of("0123456789");
  if (digits == 0 || text.empty()) return std::nullopt;
  std::string unit = digits == std::string::npos ? "" : text.substr(digits);
  int64_t scale = 1;
  if (kind == LongValue::kDuration && unit.size() == 1) {
    const std::string units = "smhd";
    const int64_t scales[] = {1, 60, 3600, 86400};
    size_t at = units.find(unit[0]);
    if (at == std::string::npos) return std::nullopt;
    scale = scales[at];
  } else if (!unit.empty()) {
    return std::nullopt;
  }
  std::string number = text.substr(0, digits);
  if (number.size() > 10) return std::nullopt;
  int64_t value = std::stoll(number) * scale;
  if (value > INT32_MAX || (kind == LongValue::kCount && value < 1)) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

LongOptionRead ReadLongOption(const std::string& argument, bool selection, LongOptions& options,
                              std::string& problem) {
  const LongOptionRow* row = FindLongOption(argument);
  if (!row) return LongOptionRead::kNone;
  size_t equals = argument.find('=');
  std::optional<int32_t> value =
      equals == std::string::npos ? std::nullopt : LongOptionValue(row->value, argument.substr(equals + 1));
  if (row->selectionOnly && !selection) {
    problem = Format("merol: %s applies to --consensus and --links only\n", row->name);
    return LongOptionRead::kImproper;
  }
  if (!value) {
    problem = Format("merol: %s wants %s after \"=\" (%s)\n", row->name, row->wanted, argument.c_str());
    return LongOptionRead::kImproper;
  }
  options.*row->field = value;
  return LongOptionRead::kRead;
}

bool IsLongOption(const std::string& argument) { return FindLongOption(argument) != nullptr; }

bool IsConsensusRun(const Arguments& args) {
  return args.Count() > 1 && args.typed[1] == kLongOptions[0].name;
}

SwitchRefusal ReadLongOptions(const Arguments& args, bool selection, LongOptions& options) {
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    std::string problem;
    if (ReadLongOption(args.typed[i], selection, options, problem) == LongOptionRead::kImproper)
      return {true, problem};
  }
  return {};
}

Arguments MakeArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 0; i < argc; ++i) args.typed.emplace_back(argv[i] ? argv[i] : "");
  args.changed = args.typed;
  args.secondIsSetAside = argc > 2 && platform::NamesExistingFile(args.typed[2]);
  return args;
}

bool IsHelpWord(const std::string& argument) {
  if (argument == "?" || argument == "--help" || EqualsIgnoringCase(argument, "H")) return true;
  if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) return false;
  return argument[1] == 'h' || argument[1] == 'H' || argument[1] == '?';
}

void ReadSwitchPositions(Arguments& args, SwitchTable& switches) {
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    std::string& argument = args.changed[i];
    size_t slash = argument.find('/');
    if (slash != std::string::npos) argument[slash] = '-';
    const SwitchRow* row = FindSwitch(argument);
    if (row && TakesPositionInFirstPass(*row)) switches.*row->position = i;
  }
}

std::vector<std::string> FindSlips(const Arguments& args) {
  std::vector<std::string> slips;
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    const std::string& typed = args.typed[i];
    const SwitchRow* row = FindSwitch(args.changed[i]);
    std::string text = Behind(args.changed[i]);
    if (row && row->value == Value::kSeconds && DecimalWraps(text))
      slips.push_back("merol: " + typed + " is out of range and reads as " +
                      std::to_string(ReadDecimal(text)) + "\n");
    else if (row && row->value == Value::kSeconds && !text.empty() && !IsWholeNumber(text))
      slips.push_back(NotWholeSlip(args, i));
    else if (row && ValueLostItsSlash(args, i, *row))
      slips.push_back(LostSlashSlip(args, i));
    else if (!row && IsValueTypedApart(args, i))
      slips.push_back("merol: " + typed + " is ignored: " + args.typed[i - 1] +
                      " takes its value with no blank between (" + args.typed[i - 1] + typed + ")\n");
    else if (!row && !IsLongOption(typed) && (StartsWith(typed, "/") || StartsWith(typed, "-")))
      slips.push_back(NoSwitchSlip(typed, i));
  }
  return slips;
}

SwitchRefusal ReadSwitchValues(const Arguments& args, SwitchTable& switches, SearchObjects& objects,
                               std::vector<LogRequest>& logs) {
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    const SwitchRow* row = FindSwitch(args.changed[i]);
    if (!row) continue;
    std::string text = Behind(args.changed[i]);
    if (text.empty() && NeedsAValue(*row))
      return {true, "merol: " + args.typed[i].substr(0, 2) + " needs " + NeededValue(*row) + " behind it\n"};
    switch (row->value) {
      case Value::kNone:
        break;
      case Value::kSeconds:
        switches.*row->seconds = ReadDecimal(text);
        break;
      case Value::kSecondary:
        switches.*row->position = i;
        if (!SecondaryObjectStandsAlone(args, i)) return {true, ""};
        TakeText(*row, text, objects);
        break;
      case Value::kText:
        TakeText(*row, text, objects);
        break;
      case Value::kKeyword:
        objects.keywordSpaced = Spaced(text);
        objects.keywordCompact = Compact(objects.keywordSpaced);
        break;
      case Value::kDelimiter:
        objects.exchangeDelimiter = text.substr(0, 1);
        break;
      case Value::kLog:
        logs.push_back({i, Behind(args.typed[i])});
        break;
    }
  }
  return {};
}

bool RemoteIsBlank(const std::string& remote) {
  for (char c : remote)
    if (c != '_' && !IsCSpace(c)) return false;
  return true;
}

void SetPrimaryObject(const Arguments& args, SearchObjects& objects) {
  objects.primaryRaw = args.typed[1];
  objects.primarySpaced = Spaced(args.typed[1]);
}

// A switch counts where it stands, given again later or not: a script's /q
// added to the sysop's leaves argument 2 a switch.
bool SecondArgumentIsMailerLog(const Arguments& args) {
  if (args.Count() < 3) return false;
  return args.secondIsSetAside || (!IsLongOption(args.typed[2]) && !FindSwitch(args.changed[2]));
}
