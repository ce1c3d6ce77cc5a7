// The command that runs merol-sim: the program itself or, in a cross build,
// the emulator that runs it (MEROL_SIM_EMULATOR: its words, quoted and
// comma-separated, the first a path), with merol-sim's path behind them.
#pragma once

#include <string>
#include <vector>

// argv as merol-sim is to see it; the first word of the result is the
// program to exec.
inline std::vector<std::string> SimCommand(std::vector<std::string> argv) {
#ifdef MEROL_SIM_EMULATOR
  std::vector<std::string> command = {MEROL_SIM_EMULATOR, MEROL_SIM_PATH};
  command.insert(command.end(), argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  return command;
#else
  return argv;
#endif
}

inline const char* SimProgram(const std::vector<std::string>& command) {
#ifdef MEROL_SIM_EMULATOR
  return command.front().c_str();
#else
  (void)command;
  return MEROL_SIM_PATH;
#endif
}
