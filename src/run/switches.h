// The command line: two passes over the arguments fill the SwitchTable and
// the SearchObjects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/records.h"

// The arguments as typed, and as the first pass leaves them (the first "/"
// of each switch argument turned into "-"). File names are taken as typed.
struct Arguments {
  std::vector<std::string> typed;
  std::vector<std::string> changed;
  bool secondIsSetAside = false;  // argument 2 names an existing file
  int FirstSwitchIndex() const { return secondIsSetAside ? 3 : 2; }
  int Count() const { return static_cast<int>(typed.size()); }
};

struct LogRequest {
  int index = 0;
  std::string name;  // as typed, behind the two switch characters
};

Arguments MakeArguments(int argc, char** argv);
bool IsHelpWord(const std::string& argument);

// First pass: switch positions.
void ReadSwitchPositions(Arguments& args, SwitchTable& switches);

// The slips DOS passed over in silence, as stderr lines, in command-line
// order: an argument from the switches on that begins with "/" or "-" and is
// no switch, a number typed apart from its switch, a number that wraps or
// is no whole number ("/a1e3", a path read as "/s"), a "/" that the "-"
// form turned into "-" inside a value ("-o2:250/5"). They change nothing
// of the run. Read after the first pass.
std::vector<std::string> FindSlips(const Arguments& args);

// Why the second pass refused the command line.
struct SwitchRefusal {
  bool refused = false;
  std::string told;  // the stderr line naming the switch; none for the /o check, as ever
};

// Second pass: values and texts. Refuses /o at argument 2 before an
// argument 3 that is no switch, and /e, /x, /* or /@ with nothing behind.
// /L requests are collected in command-line order; run control opens them
// right after the pass.
SwitchRefusal ReadSwitchValues(const Arguments& args, SwitchTable& switches, SearchObjects& objects,
                               std::vector<LogRequest>& logs);

// The long options, "--name=value" from argument 2 on (the table is in
// switches.cpp). `selection`: the run chooses among links (--consensus,
// --links), where --tolerance and --min-links apply too. kNone for an
// argument that is no long option of the table; kImproper with the stderr
// line that says why.
enum class LongOptionRead { kNone, kRead, kImproper };
LongOptionRead ReadLongOption(const std::string& argument, bool selection, LongOptions& options,
                              std::string& problem);
// Whether the argument names a long option of the table, whatever its value.
bool IsLongOption(const std::string& argument);
// merol --consensus ...: the mode of the table's first row.
bool IsConsensusRun(const Arguments& args);
// All of them from argument 2 on (or 3, where argument 2 names a file).
SwitchRefusal ReadLongOptions(const Arguments& args, bool selection, LongOptions& options);

// Argument 1 holds nothing to search for: it is empty, or only blanks
// ("_" standing for one). It would match every line.
bool RemoteIsBlank(const std::string& remote);

void SetPrimaryObject(const Arguments& args, SearchObjects& objects);

// Argument 2 names the mailer log when no switch stands there.
bool SecondArgumentIsMailerLog(const Arguments& args);
