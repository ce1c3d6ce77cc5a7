#include "search/working_copy.h"

#include <cerrno>

#include "base/files.h"
#include "base/format.h"
#include "platform/copy_program.h"
#include "platform/ending_signals.h"
#include "platform/system.h"
#include "report/activity_log.h"
#include "search/block_copy.h"
#include "search/mailer_log.h"
#include "search/scan_targets.h"

namespace {

struct CopyState {
  int32_t nameIndex = 0;
  std::string name;    // the working copy
  std::string source;  // the mailer log, or NotFound.Log
  bool found = true;   // a mailer log was found or named
  int nameError = 0;   // why no name was free: errno, or 0 when all are taken
  // The log stood still while it was copied: its size and time of change
  // are the copy's.
  bool stoodStill = false;
  uint64_t size = 0;
  int64_t modified = 0;
};

// A name is free when nothing has it. Where the directory cannot even be
// searched, no later name can be free either.
enum class NameState { kFree, kTaken, kUnusable };

NameState StateOfName(const std::string& name, int& error) {
  int found = platform::LookUpName(name);
  if (found == 0) return NameState::kTaken;
  error = found;
  return found == ENOENT ? NameState::kFree : NameState::kUnusable;
}

bool ChooseFreeName(CopyState& copy, int32_t from) {
  for (int32_t index = from; index < kWorkingCopyNames; ++index) {
    std::string name = WorkingCopyName(index);
    NameState state = StateOfName(name, copy.nameError);
    if (state == NameState::kUnusable) return false;
    if (state == NameState::kTaken) continue;
    copy.nameIndex = index;
    copy.name = name;
    return true;
  }
  copy.nameError = 0;
  return false;
}

int FailTemporaryName(const CopyState& copy) {
  StdoutEvenIfQuiet("\nFatal error on temporary file creation.. (6)\n");
  if (copy.nameError != 0)
    StderrEvenIfQuiet(Format("merol: can't make a working copy in this directory: %s\n",
                             platform::ErrorText(copy.nameError)));
  else
    StderrEvenIfQuiet(Format("merol: no free working copy name: %s to %s are all taken\n",
                             WorkingCopyName(0).c_str(), WorkingCopyName(kWorkingCopyNames - 1).c_str()));
  return 6;
}

void TellCreateFailure(const CopyState& copy, int error) {
  StderrAndSystemLog(Format("merol: can't create %s: %s\n", copy.name.c_str(), platform::ErrorText(error)));
}

int FailOpen(Output& out, const std::string& name) { return FailOnFile(out, FileStep::kOpen, name); }
int FailRead(Output& out, const std::string& name) { return FailOnFile(out, FileStep::kRead, name); }
int FailWrite(Output& out, const std::string& name) { return FailOnFile(out, FileStep::kWrite, name); }

// Why on stderr; where no log was found, the names looked for.
void TellLogFailure(const CopyState& copy, const platform::OpenedFile& log) {
  if (copy.found)
    StderrAndSystemLog(Format("merol: can't open %s: %s\n", copy.source.c_str(), log.reason.c_str()));
  else
    StderrAndSystemLog(
        "merol: no mailer log here: binkley.log, mailer.log, fd.log and max.log are all missing\n");
}

int FailOpenLog(Output& out, const CopyState& copy, const platform::OpenedFile& log) {
  TellLogFailure(copy, log);
  return FailOpen(out, copy.source);
}

// The mailer log, only when it is a regular file: a FIFO would stall the
// run, a device would fill the disk.
platform::OpenedFile OpenMailerLog(const std::string& name) {
  return platform::OpenRegularFile(name, platform::LinkRule::kFollowUnlessPlanted);
}

// A file planted under the chosen name is never written through: the copy
// is created exclusively, and a name taken meanwhile gives way to the next.
// Returns the copy, or none with errno, *noName telling that no free name is
// left.
platform::FileHandle CreateWorkingCopy(CopyState& copy, MailerLogCopy& result, bool* noName) {
  *noName = false;
  for (;;) {
    // Created and owned with the signals held: one in between would leave it.
    platform::SignalHold previous = platform::HoldEndingSignals();
    platform::FileHandle file = platform::CreateNewFile(copy.name);
    int error = errno;
    if (file.IsOpen()) result.file.Own(copy.name);
    platform::RestoreSignalMask(previous);
    if (file.IsOpen()) {
      result.name = copy.name;
      return file;
    }
    errno = error;
    if (errno != EEXIST) return platform::FileHandle();
    if (!ChooseFreeName(copy, copy.nameIndex + 1)) {
      *noName = true;
      return platform::FileHandle();
    }
  }
}

// What tells a mailer log that changed while it was copied: its size and
// its time of change.
struct LogState {
  bool known = false;
  platform::FileStatus status;
};

LogState StateOfFile(platform::FileHandle file) {
  LogState state;
  state.known = platform::StatusOfFile(file, &state.status);
  return state;
}

// A mailer that wrote to its log while it was copied may have been half-way
// through a line: a last line without its newline is then one still being
// written, and passed over. A log that stood still is read as it is, and
// its time of change is the copy's.
void NoteLogChange(const LogState& before, const LogState& after, MailerLogCopy& result, CopyState& copy) {
  const platform::FileStatus& a = before.status;
  const platform::FileStatus& b = after.status;
  result.lastLineUnfinished = !before.known || !after.known || a.size != b.size ||
                              a.modifiedSeconds != b.modifiedSeconds ||
                              a.modifiedNanoseconds != b.modifiedNanoseconds;
  copy.stoodStill = !result.lastLineUnfinished && a.size >= 0;
  copy.size = static_cast<uint64_t>(a.size);
  copy.modified = a.modifiedSeconds;
}

// binkd writes no year: the prefixes are dated by the log's time of change
// where its last line was written then, else by the run's clock.
void DatePrefixes(SessionScan& scan, platform::FileHandle log) {
  if (scan.targets.binkd) DateBinkdPrefixes(scan, DatingMomentOfLog(log));
}

// The copy program copies the log as judged into the copy as created: on
// POSIX it is handed the two open files, so that a name swapped meanwhile
// (a link to another file, a FIFO, /dev/zero) is never what it copies or
// writes. The search reads the copy through the file it was made in.
RunEnd CopyByProgram(Output& out, CopyState& copy, MailerLogCopy& result, SessionScan& dated) {
  Record(out, "* Dos level Copy\n");
  platform::OpenedFile log = OpenMailerLog(copy.source);
  if (!log.file.IsOpen() && !log.missing) return FailOpenLog(out, copy, log);
  bool noName = false;
  platform::FileHandle created = CreateWorkingCopy(copy, result, &noName);
  if (noName || !created.IsOpen()) {
    int error = errno;
    if (log.file.IsOpen()) platform::CloseFile(log.file);
    if (noName) return FailTemporaryName(copy);
    TellCreateFailure(copy, error);
    return FailOpen(out, copy.name);
  }
  // A missing log ends as the copy program's failure on it always ended:
  // the DOS text names the copy, stderr the log.
  if (log.missing) {
    platform::CloseFile(created);
    TellLogFailure(copy, log);
    return FailOpen(out, copy.name);
  }
  LogState before = StateOfFile(log.file);
  DatePrefixes(dated, log.file);
  std::string why;
  bool copied = platform::CopyByCopyProgram(log.file, copy.source, created, copy.name, &why);
  NoteLogChange(before, StateOfFile(log.file), result, copy);
  platform::CloseFile(log.file);
  if (!copied) {
    if (created.IsOpen()) platform::CloseFile(created);
    StderrAndSystemLog(
        Format("merol: can't copy %s to %s: %s\n", copy.source.c_str(), copy.name.c_str(), why.c_str()));
    return FailOpen(out, copy.name);
  }
  result.reading = created;
  return std::nullopt;
}

// An end-of-file mark before the log's end hides every later session,
// silently in DOS: it says so, under /q too.
void TellEndMark(const MailerLogCopy& copy, uint64_t fileBytes) {
  std::string note = EndMarkNote(copy.logName, copy.translation, fileBytes);
  if (!note.empty()) StderrEvenIfQuiet(note);
}

// The buffer of the read-back under /d, kept off the stack.
char copyBuffer[kCopyBlockBytes + 1];

RunEnd FailBlockCopy(Output& out, const CopyState& copy, BlockCopyFault fault, int error) {
  const char* reason = platform::ErrorText(error);
  if (fault == BlockCopyFault::kReadingLog) {
    StderrAndSystemLog(Format("merol: can't read %s: %s\n", copy.source.c_str(), reason));
    return FailRead(out, copy.source);
  }
  if (fault == BlockCopyFault::kWritingCopy) {
    StderrAndSystemLog(Format("merol: can't write %s: %s\n", copy.name.c_str(), reason));
    return FailWrite(out, copy.name);
  }
  if (fault == BlockCopyFault::kReadingCopy) {
    StderrAndSystemLog(Format("merol: can't read %s: %s\n", copy.name.c_str(), reason));
    return FailRead(out, copy.name);
  }
  return std::nullopt;
}

RunEnd CopyByBlocks(const CommandLine& line, Output& out, CopyState& copy, MailerLogCopy& result,
                    BlockSink sink, SessionScan& dated) {
  platform::OpenedFile log = OpenMailerLog(copy.source);
  if (!log.file.IsOpen()) return FailOpenLog(out, copy, log);
  platform::FileHandle source = log.file;
  bool noName = false;
  platform::FileHandle target = CreateWorkingCopy(copy, result, &noName);
  if (noName) {
    platform::CloseFile(source);
    return FailTemporaryName(copy);
  }
  if (!target.IsOpen()) {
    TellCreateFailure(copy, errno);
    platform::CloseFile(source);
    // The DOS text names the mailer log; stderr names the copy that failed.
    StdoutUnlessQuiet(out, Format("Can't open %s.. (2)\n", line.mailerLogName.c_str()));
    return 2;
  }
  LogState before = StateOfFile(source);
  DatePrefixes(dated, source);
  BlockCopyFault fault = CopyAndScan(source, target, result.translation, sink);
  RunEnd end = FailBlockCopy(out, copy, fault, errno);
  LogState after = StateOfFile(source);
  NoteLogChange(before, after, result, copy);
  if (!end && after.known) TellEndMark(result, static_cast<uint64_t>(after.status.size));
  platform::CloseFile(source);
  // Kept open for what is read of it later (the ending under /b): its name
  // may lead elsewhere by now.
  if (end) {
    platform::CloseFile(target);
    return end;
  }
  result.reading = target;
  return std::nullopt;
}

}  // namespace

void WorkingCopyFile::Own(const std::string& name) {
  name_ = name;
  signalSlot_ = platform::RemoveOnEndingSignal(name);
}

void WorkingCopyFile::Keep() {
  platform::ForgetOnEndingSignal(signalSlot_);
  signalSlot_ = -1;
  name_.clear();
}

// Held over the removal: a signal in between would remove the name again,
// by then perhaps another run's new copy.
void WorkingCopyFile::Remove() {
  if (name_.empty()) return;
  platform::SignalHold previous = platform::HoldEndingSignals();
  platform::RemoveFile(name_);
  platform::ForgetOnEndingSignal(signalSlot_);
  platform::RestoreSignalMask(previous);
  signalSlot_ = -1;
  name_.clear();
}

// "mrol", two capitals, a point, three capitals.
bool IsWorkingCopyName(const std::string& name) {
  if (name.size() != 10 || name.compare(0, 4, "mrol") != 0 || name[6] != '.') return false;
  for (size_t i : {4, 5, 7, 8, 9})
    if (name[i] < 'A' || name[i] > 'Z') return false;
  return true;
}

std::string WorkingCopyName(int32_t index) {
  char letters[5];
  for (int i = 4; i >= 0; --i, index /= 26) letters[i] = static_cast<char>('A' + index % 26);
  return std::string("mrol") + letters[0] + letters[1] + '.' + letters[2] + letters[3] + letters[4];
}

MailerLogCopy ChooseWorkingCopy() {
  MailerLogCopy result;
  CopyState copy;
  if (!ChooseFreeName(copy, 0)) result.end = FailTemporaryName(copy);
  result.nameIndex = copy.nameIndex;
  return result;
}

RunEnd CopyMailerLog(MailerLogCopy& result, const CommandLine& line, SessionScan& scan, Output& out) {
  RunEnd end = CopyMailerLog(result, line, SinkOf(scan), scan, out);
  scan.lastLineUnfinished = result.lastLineUnfinished;
  return end;
}

RunEnd CopyMailerLog(MailerLogCopy& result, const CommandLine& line, BlockSink sink, SessionScan& dated,
                     Output& out) {
  CopyState copy;
  copy.nameIndex = result.nameIndex;
  copy.name = WorkingCopyName(result.nameIndex);
  copy.source = line.mailerLogName;
  copy.found = !copy.source.empty();
  // Only the file to copy is called so; messages and records that name the
  // mailer log keep it as found or named, empty here.
  if (copy.source.empty()) copy.source = kNotFoundMailerLog;
  result.readBack = line.switches.dosCopy != 0;
  result.logName = copy.source;
  // A binkd log is no DOS text file: code 26 is a byte like any other there.
  result.translation = StartTranslation(!line.switches.binkdMode);
  RunEnd end = line.switches.dosCopy ? CopyByProgram(out, copy, result, dated)
                                     : CopyByBlocks(line, out, copy, result, sink, dated);
  if (!end && line.switches.binkdMode && copy.stoodStill)
    result.ending = ReadLogEnding(result.reading, copy.size, copy.modified);
  return end;
}

void RemoveWorkingCopy(MailerLogCopy& copy) { copy.file.Remove(); }

void RemoveLeftWorkingCopies() {
  for (const std::string& name : platform::NamesInDirectory())
    if (IsWorkingCopyName(name)) platform::RemoveOwnRegularFile(name);
}

RunEnd ReadBackCopy(MailerLogCopy& copy, SessionScan& scan, Output& out) {
  RunEnd end = ReadBackCopy(copy, SinkOf(scan), out);
  if (!end) return CloseWorkingCopy(copy, out);
  platform::CloseFile(copy.reading);
  return end;
}

RunEnd ReadBackCopy(MailerLogCopy& copy, BlockSink sink, Output& out) {
  RunEnd end;
  while (copy.readBack && !copy.translation.markMet && !end) {
    int64_t count = platform::ReadSome(copy.reading, copyBuffer, kCopyBlockBytes);
    if (count < 0) {
      StderrAndSystemLog(Format("merol: can't read %s: %s\n", copy.name.c_str(), platform::ErrorText(errno)));
      end = FailRead(out, copy.name);
    }
    if (count <= 0) break;
    sink.take(sink.scan, std::string_view(copyBuffer, TranslateBlock(copy.translation, copyBuffer,
                                                                     static_cast<size_t>(count))));
  }
  platform::FileStatus status;
  if (copy.readBack && !end && platform::StatusOfFile(copy.reading, &status))
    TellEndMark(copy, static_cast<uint64_t>(status.size));
  return end;
}

// The block copy's last write may fail only at the close (a file system
// over the network).
RunEnd CloseWorkingCopy(MailerLogCopy& copy, Output& out) {
  if (platform::CloseFile(copy.reading) || copy.readBack) return std::nullopt;
  StderrAndSystemLog(Format("merol: can't write %s: %s\n", copy.name.c_str(), platform::ErrorText(errno)));
  return FailWrite(out, copy.name);
}
