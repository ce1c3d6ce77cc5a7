// The command line: two passes over the arguments fill the SwitchTable and
// the SearchObjects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Switch positions are argument indices; 0 means the switch was not given.
struct SwitchTable {
  int quiet = 0;             // /q
  int activityLog = 0;       // /L
  int noWrite = 0;           // /n; also the no-update mark
  int secondaryObject = 0;   // /o
  int sameDayOrLater = 0;    // /y
  int sameDayOrEarlier = 0;  // /t
  int addOffset = 0;         // /a
  int subtractOffset = 0;    // /s
  int maxChange = 0;         // /m
  int dosCopy = 0;           // /d
  int endObject = 0;         // /e
  int stopObject = 0;        // /x
  int keyword = 0;           // /*
  int maxMinus = 0;          // /[
  int maxPlus = 0;           // /]
  int delimiter = 0;         // /@
  int binkdMode = 0;         // /b
  int32_t addSeconds = 0;
  int32_t subtractSeconds = 0;
  int32_t maxChangeSeconds = 0;
  int32_t maxMinusSeconds = 0;
  int32_t maxPlusSeconds = 0;
};

struct SearchObjects {
  std::string primaryRaw, primarySpaced;
  std::string secondaryRaw, secondarySpaced;
  std::string endRaw, endSpaced;
  std::string stopRaw, stopSpaced;
  std::string keywordSpaced = " Merol: ";
  std::string keywordCompact = "Merol:";
  std::string exchangeDelimiter = "/";
};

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

// Second pass: values and texts. Returns false when /o stands at argument 2
// and argument 3 is no switch. /L requests are collected in command-line
// order; run control opens them right after the pass.
bool ReadSwitchValues(const Arguments& args, SwitchTable& switches, SearchObjects& objects,
                      std::vector<LogRequest>& logs);

void SetPrimaryObject(const Arguments& args, SearchObjects& objects);

// Argument 2 names the mailer log when no switch stands there.
bool SecondArgumentIsMailerLog(const Arguments& args, const SwitchTable& switches);

std::string Spaced(const std::string& typed);  // "_" becomes a blank
