#include "run/switches.h"

#include <algorithm>

#include "base/files.h"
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

}  // namespace

Arguments MakeArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 0; i < argc; ++i) args.typed.emplace_back(argv[i] ? argv[i] : "");
  args.changed = args.typed;
  args.secondIsSetAside = argc > 2 && NamesExistingFile(args.typed[2]);
  return args;
}

bool IsHelpWord(const std::string& argument) {
  if (argument == "?" || argument == "--help" || EqualsIgnoringCase(argument, "H")) return true;
  if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) return false;
  return argument[1] == 'h' || argument[1] == 'H' || argument[1] == '?';
}

void ReadSwitchPositions(Arguments& args, SwitchTable& switches) {
  struct Whole { const char* text; int SwitchTable::*position; };
  static const Whole kWhole[] = {
      {"-q", &SwitchTable::quiet},          {"-d", &SwitchTable::dosCopy},
      {"-n", &SwitchTable::noWrite},        {"-y", &SwitchTable::sameDayOrLater},
      {"-t", &SwitchTable::sameDayOrEarlier}, {"-b", &SwitchTable::binkdMode}};
  static const Whole kLeading[] = {
      {"-a", &SwitchTable::addOffset},  {"-s", &SwitchTable::subtractOffset},
      {"-m", &SwitchTable::maxChange},  {"-e", &SwitchTable::endObject},
      {"-x", &SwitchTable::stopObject}, {"-*", &SwitchTable::keyword},
      {"-@", &SwitchTable::delimiter},  {"-]", &SwitchTable::maxPlus},
      {"-[", &SwitchTable::maxMinus}};
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    std::string& argument = args.changed[i];
    size_t slash = argument.find('/');
    if (slash != std::string::npos) argument[slash] = '-';
    for (const Whole& s : kWhole)
      if (EqualsIgnoringCase(argument, s.text)) switches.*s.position = i;
    for (const Whole& s : kLeading)
      if (StartsIgnoringCase(argument, s.text)) switches.*s.position = i;
  }
}

bool ReadSwitchValues(const Arguments& args, SwitchTable& switches, SearchObjects& objects,
                      std::vector<LogRequest>& logs) {
  for (int i = args.FirstSwitchIndex(); i < args.Count(); ++i) {
    const std::string& argument = args.changed[i];
    std::string text = Behind(argument);
    if (StartsIgnoringCase(argument, "-o")) {
      switches.secondaryObject = i;
      if (i == 2 && args.Count() > 3 && !StartsIgnoringCase(args.changed[3], "-") &&
          !StartsIgnoringCase(args.changed[3], "/"))
        return false;
      objects.secondaryRaw = text;
      objects.secondarySpaced = Spaced(text);
    }
    if (StartsIgnoringCase(argument, "-e")) {
      objects.endRaw = text;
      objects.endSpaced = Spaced(text);
    }
    if (StartsIgnoringCase(argument, "-x")) {
      objects.stopRaw = text;
      objects.stopSpaced = Spaced(text);
    }
    if (StartsIgnoringCase(argument, "-*")) {
      objects.keywordSpaced = Spaced(text);
      objects.keywordCompact = Compact(objects.keywordSpaced);
    }
    if (StartsIgnoringCase(argument, "-l")) logs.push_back({i, Behind(args.typed[i])});
    if (StartsIgnoringCase(argument, "-a")) switches.addSeconds = ReadDecimal(text);
    if (StartsIgnoringCase(argument, "-s")) switches.subtractSeconds = ReadDecimal(text);
    if (StartsIgnoringCase(argument, "-m")) switches.maxChangeSeconds = ReadDecimal(text);
    if (StartsIgnoringCase(argument, "-]")) switches.maxPlusSeconds = ReadDecimal(text);
    if (StartsIgnoringCase(argument, "-[")) switches.maxMinusSeconds = ReadDecimal(text);
    if (StartsIgnoringCase(argument, "-@")) objects.exchangeDelimiter = text.substr(0, 1);
  }
  return true;
}

void SetPrimaryObject(const Arguments& args, SearchObjects& objects) {
  objects.primaryRaw = args.typed[1];
  objects.primarySpaced = Spaced(args.typed[1]);
}

bool SecondArgumentIsMailerLog(const Arguments& args, const SwitchTable& s) {
  if (args.Count() < 3) return false;
  if (args.secondIsSetAside) return true;
  const int positions[] = {s.quiet,          s.activityLog, s.noWrite,   s.secondaryObject,
                           s.sameDayOrLater, s.sameDayOrEarlier, s.addOffset, s.subtractOffset,
                           s.maxChange,      s.dosCopy,     s.endObject, s.stopObject,
                           s.keyword,        s.maxMinus,    s.maxPlus,   s.delimiter,
                           s.binkdMode};
  return std::find(std::begin(positions), std::end(positions), 2) == std::end(positions);
}
