// The working copy: the mailer log copied to a temporary file in the current
// directory, which the session search reads. The mailer log itself is only
// ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ending.h"
#include "base/records.h"
#include "base/text_translation.h"
#include "platform/files.h"
#include "report/output.h"
#include "search/binkd_zone.h"
#include "search/block_copy.h"
#include "search/session_scan.h"

// Under /d each read of the copy program's copy asks for one block, the
// size the DOS copy moved, through one buffer of one byte more.
constexpr size_t kCopyBlockBytes = 32767;

// "mrolAA.AAA" for 0, "mrolAA.AAB" for 1, ..., "mrolZZ.ZZZ" for the last.
constexpr int32_t kWorkingCopyNames = 26 * 26 * 26 * 26 * 26;
std::string WorkingCopyName(int32_t index);
bool IsWorkingCopyName(const std::string& name);

// Owns the working copy once it exists: removes it when the owner goes, on
// every path, unless a failure keeps it for the sysop to look at, and when a
// signal ends the run.
class WorkingCopyFile {
 public:
  WorkingCopyFile() = default;
  WorkingCopyFile(const WorkingCopyFile&) = delete;
  WorkingCopyFile& operator=(const WorkingCopyFile&) = delete;
  WorkingCopyFile(WorkingCopyFile&& other) noexcept
      : name_(std::move(other.name_)), signalSlot_(other.signalSlot_) {
    other.name_.clear();
    other.signalSlot_ = -1;
  }
  WorkingCopyFile& operator=(WorkingCopyFile&&) = delete;
  ~WorkingCopyFile() { Remove(); }

  void Own(const std::string& name);
  void Keep();
  void Remove();

 private:
  std::string name_;
  int signalSlot_ = -1;  // its name as the signal handler removes it
};

struct MailerLogCopy {
  RunEnd end;             // no free name: the run ends (6)
  int32_t nameIndex = 0;  // the first free name when the run began
  std::string name;       // the working copy
  WorkingCopyFile file;
  platform::FileHandle reading;  // the copy, open as it was made, for the search
  bool readBack = false;         // /d: the scan reads the copy program's copy back
  LogEnding ending;              // under /b, the copy's, for the zone check
  // The log changed while it was copied: a last line without its newline
  // is one the mailer is still writing, and is not read.
  bool lastLineUnfinished = false;
  std::string logName;  // the mailer log, as the note of an end-of-file mark names it
  TextTranslation translation;
};

// The working copy's name, the first free one, chosen before anything is
// written; ends the run (6) when none is free.
MailerLogCopy ChooseWorkingCopy();

// The working copy by the block copy (scanned as it is made) or under /d by
// the copy program, kept open for the search: never opened again by name.
RunEnd CopyMailerLog(MailerLogCopy& copy, const CommandLine& line, SessionScan& scan, Output& out);
// The same, the translated copy fed to any sink (the links scan of
// --consensus), which then must be told copy.lastLineUnfinished; `dated`
// is the binkd scan whose prefixes the log's time of change dates.
RunEnd CopyMailerLog(MailerLogCopy& copy, const CommandLine& line, BlockSink sink, SessionScan& dated,
                     Output& out);

// Under /d the copy program's copy is scanned now, read back with the same
// text translation. Closes the copy in either way.
RunEnd ReadBackCopy(MailerLogCopy& copy, SessionScan& scan, Output& out);
// The same in two steps, for a scan that reads the copy once more in
// between: the read-back, which leaves the copy open, and the close, at
// which the block copy's last write may still fail (2). After a read-back
// that failed, the copy is closed with CloseFile.
RunEnd ReadBackCopy(MailerLogCopy& copy, BlockSink sink, Output& out);
RunEnd CloseWorkingCopy(MailerLogCopy& copy, Output& out);

// The copy is done with once the scan has read it.
void RemoveWorkingCopy(MailerLogCopy& copy);

// Working copies that a killed run left, removed by a run that holds the
// lock (no other run can be making one then): regular files of ours whose
// names a working copy takes.
void RemoveLeftWorkingCopies();
