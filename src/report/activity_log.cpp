#include "report/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "base/format.h"
#include "report/stamp.h"

namespace {

// A run writes a few hundred bytes of records. Held whole until the run
// ends, they reach the file in one write: never half of them when a signal
// ends the run, and never between another run's.
constexpr size_t kActivityLogBufferBytes = 65536;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

// Root does not follow a link in the last component: whoever can write the
// mailer's directory could otherwise make root append to any file.
std::FILE* OpenForAppending(const std::string& name) {
  if (geteuid() != 0) return std::fopen(name.c_str(), "a");
  int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "a");
  if (!stream) close(fd);
  return stream;
}

}  // namespace

RunEnd OpenActivityLog(Output& out, const std::string& name) {
  const std::string file = name.empty() ? "MEROL.LOG" : name;
  std::string upper = Upper(file);
  if (upper.find(".EXE") != std::string::npos || upper.find(".COM") != std::string::npos) {
    SayAlways("No No! (6)\n");
    return 6;
  }
  std::FILE* stream = OpenForAppending(file);
  if (!stream) {
    Say(out, Format("Can't open %s (2)..\n", file.c_str()));
    return 2;
  }
  // The buffer lives as long as the stream, to the program's end.
  if (char* buffer = static_cast<char*>(std::malloc(kActivityLogBufferBytes)))
    std::setvbuf(stream, buffer, _IOFBF, kActivityLogBufferBytes);
  out.log.stream = stream;
  return std::nullopt;
}

void Record(const Output& out, std::string_view text) {
  if (!out.log.stream) return;
  for (size_t at = 0; at < text.size();) {
    size_t newline = std::min(text.find('\n', at), text.size());
    std::fwrite(text.data() + at, 1, newline - at, out.log.stream);
    if (newline < text.size()) std::fputs("\r\n", out.log.stream);
    at = newline + 1;
  }
}

void CloseRecord(const Output& out, std::string_view text) {
  if (!out.log.stream) return;
  Record(out, text);
  StampTimeOfDay(out, StampDestination::kActivityLog);
}

namespace {

struct FileStepWords {
  const char* verb;
  const char* Verb;
};

const FileStepWords& WordsOf(FileStep step) {
  static const FileStepWords kWords[] = {{"open", "Open"}, {"read", "Read"}, {"write", "Write"}, {"lock", "Lock"}};
  return kWords[static_cast<int>(step)];
}

}  // namespace

int FailOnFile(const Output& out, FileStep step, const std::string& name) {
  Say(out, Format("Can't %s %s.. (2)\n", WordsOf(step).verb, name.c_str()));
  CloseFileFailure(out, step, name);
  return 2;
}

void CloseFileFailure(const Output& out, FileStep step, const std::string& name) {
  CloseRecord(out, Format("! %s failed on %s (2)\n^ End Merol ", WordsOf(step).Verb, name.c_str()));
}
