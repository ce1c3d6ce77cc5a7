#include "report/activity_log.h"

#include <algorithm>
#include <cerrno>

#include "base/files.h"
#include "base/format.h"
#include "base/version.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/system.h"

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

void TellWriteFailure(const ActivityLog& log, int error) {
  StderrEvenIfQuiet(Format("merol: can't write %s: %s\n", log.name.c_str(), platform::ErrorText(error)));
}

// A write the disk cut short is taken back to where the run's entry began,
// so that the log ends with a whole entry; only when nothing was appended
// after it meanwhile.
void TakeBackPartialEntry(const ActivityLog& log, size_t written) {
  int64_t end = platform::CurrentPlace(log.file);
  platform::FileStatus status;
  if (end < 0 || !platform::StatusOfFile(log.file, &status) || status.size != end) return;
  if (static_cast<uint64_t>(end) >= written)
    (void)platform::TruncateFile(log.file, static_cast<uint64_t>(end) - written);
}

}  // namespace

RunEnd OpenActivityLog(Output& out, const std::string& name) {
  const std::string file = name.empty() ? "MEROL.LOG" : name;
  std::string upper = Upper(file);
  if (upper.find(".EXE") != std::string::npos || upper.find(".COM") != std::string::npos) {
    StdoutEvenIfQuiet("No No! (6)\n");
    StderrEvenIfQuiet(Format("merol: refused activity log name %s: it holds .EXE or .COM\n", file.c_str()));
    return 6;
  }
  // A regular file only, never waited on, and for root never through a
  // link: whoever can write the mailer's directory could otherwise hang
  // every run with a FIFO, or make root append to any file.
  platform::OpenedFile opened = platform::OpenForAppending(file);
  if (!opened.file.IsOpen()) {
    StdoutUnlessQuiet(out, Format("Can't open %s (2)..\n", file.c_str()));
    StderrAndSystemLog(Format("merol: can't open %s: %s\n", file.c_str(), opened.reason.c_str()));
    return 2;
  }
  // An earlier /L's file stays open, without records, to the end.
  out.log.file = opened.file;
  out.log.name = file;
  return std::nullopt;
}

void Record(Output& out, std::string_view text) {
  if (!out.log.IsOpen()) return;
  for (size_t at = 0; at < text.size();) {
    size_t newline = std::min(text.find('\n', at), text.size());
    out.log.pending.append(text.data() + at, newline - at);
    if (newline < text.size()) out.log.pending += "\r\n";
    at = newline + 1;
  }
}

void WriteActivityLog(Output& out, bool durable) {
  ActivityLog& log = out.log;
  if (!log.IsOpen() || log.pending.empty()) return;
  errno = 0;
  size_t written = platform::WriteWhatFits(log.file, log.pending.data(), log.pending.size());
  if (written < log.pending.size()) {
    TellWriteFailure(log, errno ? errno : ENOSPC);  // a write of nothing: a full disk
    TakeBackPartialEntry(log, written);
  } else if (durable && !platform::SyncFile(log.file)) {
    TellWriteFailure(log, errno);
  } else if (!platform::CloseFile(log.file)) {
    TellWriteFailure(log, errno);
  }
  log.pending.clear();
}

DayPosition WriteRunHeader(Output& out) {
  if (!out.log.IsOpen()) return DayPosition();
  DayPosition day = StampNow();
  Record(out, Format("\n%s - %s", kVersionLabel, day.stampText.c_str()));
  return day;
}

void CloseRecord(Output& out, std::string_view text) {
  if (!out.log.IsOpen()) return;
  Record(out, text);
  Record(out, StampNow().stampText);
}

namespace {

struct FileStepWords {
  const char* verb;
  const char* Verb;
};

const FileStepWords& WordsOf(FileStep step) {
  static const FileStepWords kWords[] = {
      {"open", "Open"}, {"read", "Read"}, {"write", "Write"}, {"lock", "Lock"}};
  return kWords[static_cast<int>(step)];
}

}  // namespace

int FailOnFile(Output& out, FileStep step, const std::string& name) {
  StdoutUnlessQuiet(out, Format("Can't %s %s.. (2)\n", WordsOf(step).verb, name.c_str()));
  CloseFileFailure(out, step, name);
  return 2;
}

void CloseFileFailure(Output& out, FileStep step, const std::string& name) {
  CloseRecord(out, Format("! %s failed on %s (2)\n^ End Merol ", WordsOf(step).Verb, name.c_str()));
}
