#include "report/activity_log.h"

#include <algorithm>
#include <cctype>

#include "report/stamp.h"
#include "run/end_of_run.h"
#include "run/output.h"
#include "run/run.h"

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

void OpenActivityLog(Run& run, int index, const std::string& name) {
  run.switches.activityLog = index;
  run.log.name = name.empty() ? "MEROL.LOG" : name;
  std::string upper = Upper(run.log.name);
  if (upper.find(".EXE") != std::string::npos || upper.find(".COM") != std::string::npos) {
    SayAlways("No No! (6)\n");
    EndRun(6);
  }
  std::FILE* stream = std::fopen(run.log.name.c_str(), "a");
  if (!stream) {
    Say(run, Format("Can't open %s (2)..\n", run.log.name.c_str()));
    EndRun(2);
  }
  run.log.stream = stream;
}

void Record(const Run& run, std::string_view text) {
  if (!run.switches.activityLog || !run.log.stream) return;
  for (size_t at = 0; at < text.size();) {
    size_t newline = std::min(text.find('\n', at), text.size());
    std::fwrite(text.data() + at, 1, newline - at, run.log.stream);
    if (newline < text.size()) std::fputs("\r\n", run.log.stream);
    at = newline + 1;
  }
}

void CloseRecord(Run& run, std::string_view text) {
  if (!run.switches.activityLog) return;
  Record(run, text);
  StampTimeOfDay(run, StampDestination::kActivityLog);
}
