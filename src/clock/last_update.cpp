/*
 * Keeps the remote time last applied in a small file, and ends a run whose session has that same
 * time. LoadLastUpdate reads the bytes and leaves their meaning to ParseLastUpdate; ReadLastUpdate
 * adds the messages, the ending and the log line. The LastUpdate read before a write is handed
 * back to WriteLastUpdate and RestoreLastUpdate, which undo a replacement from it.
 * RemoveRecordFile and the cleanup of temporaries serve the step history's file as well.
 */
#include "clock/last_update.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "base/files.h"
#include "base/format.h"
#include "base/numbers.h"
#include "base/step_history.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "report/activity_log.h"

namespace {

// Large enough for any record a run wrote, and for what a sysop may have
// typed there.
constexpr size_t kRecordReadBytes = 65536;

// The records a run replaces, whose temporaries a killed run may leave.
const char* const kRecordFiles[] = {kLastUpdateFile, kStepHistoryFile};

}  // namespace

LastUpdate ParseLastUpdate(std::string_view contents) {
  LastUpdate record;
  record.exists = true;
  // Taken before the view is cut to one line, so that RestoreLastUpdate writes back all that was
  // read and not just the first line.
  record.contents = std::string(contents);
  contents = contents.substr(0, kLinePieceChars);
  // A carriage return ends the line too, and stays out of the activity log.
  size_t end = contents.find_first_of("\r\n");
  // Adds one to the length for a newline and none for a carriage return: "123\n" gives "123\n",
  // while "123\r\n" gives "123".
  if (end != std::string_view::npos) contents = contents.substr(0, end + (contents[end] == '\n'));
  record.firstLine = std::string(contents);
  record.value = ReadDecimal(record.firstLine);
  return record;
}

namespace {

LastUpdate FailRecord(Output& out, FileStep step, const char* verb, const std::string& reason) {
  LastUpdate failed;
  failed.end = FailOnFile(out, step, kLastUpdateFile);
  StderrAndSystemLog(Format("merol: can't %s %s: %s\n", verb, kLastUpdateFile, reason.c_str()));
  return failed;
}

}  // namespace

// Never through a link: whoever can write the directory could point one at
// a file of root's and read its first line in the activity log.
LastUpdate ReadLastUpdate(Output& out) {
  FileStep step = FileStep::kOpen;
  std::string reason;
  LastUpdate last;
  if (!LoadLastUpdate(last, &step, &reason))
    return FailRecord(out, step, step == FileStep::kOpen ? "open" : "read", reason);
  if (last.exists) Record(out, Format("# lastclok from GMT %s\n", last.firstLine.c_str()));
  return last;
}

// A missing file is a success with `exists` false, and leaves step and reason untouched. On
// failure `last` is the empty record set at the top.
bool LoadLastUpdate(LastUpdate& last, FileStep* step, std::string* reason) {
  last = LastUpdate();
  platform::OpenedFile file = platform::OpenRegularFile(kLastUpdateFile, platform::LinkRule::kNeverFollow);
  if (file.missing) return true;
  *step = FileStep::kOpen;
  if (!file.file.IsOpen()) {
    *reason = file.reason;
    return false;
  }
  std::string head(kRecordReadBytes, '\0');
  size_t size = 0;
  int64_t count = 1;
  // A read may come back short, so the loop goes on until end of file (0), an error (below 0) or a
  // full buffer.
  while (size < head.size() && count > 0) {
    count = platform::ReadSome(file.file, &head[size], head.size() - size);
    if (count > 0) size += static_cast<size_t>(count);
  }
  // Saved before the close, which may change errno.
  int error = errno;
  platform::CloseFile(file.file);
  *step = FileStep::kRead;
  if (count < 0) {
    *reason = platform::ErrorText(error);
    return false;
  }
  last = ParseLastUpdate(std::string_view(head.data(), size));
  return true;
}

namespace {

bool Fail(int error, std::string* reason) {
  *reason = platform::ErrorText(error);
  return false;
}

// NAME.XXXXXX, as CreateReplacement names a temporary beside NAME.
bool IsTemporaryOf(const std::string& name, const std::string& record) {
  // For "lastclok.fil", 12 characters, a match is 19 long with the dot at index 12. Testing the
  // size first keeps that index inside the name.
  return name.size() == record.size() + 7 && name.compare(0, record.size(), record) == 0 &&
         name[record.size()] == '.';
}

bool IsTemporaryRecordName(const std::string& name) {
  for (const char* record : kRecordFiles)
    if (IsTemporaryOf(name, record)) return true;
  return false;
}

}  // namespace

bool RemoveRecordFile(const char* name, std::string* reason) {
  // A name already gone counts as removed, but the directory is synced even then. Fail returns
  // false, so a failure of either step comes back as false with the reason filled in.
  if (!platform::RemoveFile(name) && errno != ENOENT) return Fail(errno, reason);
  return platform::SyncDirectory(".") || Fail(errno, reason);
}

RunEnd EndIfApplied(int32_t them, const LastUpdate& last, const CommandLine& line, Output& out) {
  if (them != last.value) return std::nullopt;
  return EndNothingNew(last, line, out);
}

int EndNothingNew(const LastUpdate& last, const CommandLine& line, Output& out) {
  const SearchObjects& o = line.objects;
  bool secondary = line.switches.secondaryObject != 0;
  Record(out, Format("- No update session with %s\n", o.primarySpaced.c_str()));
  if (secondary) Record(out, Format("@ No update session with %s\n", o.secondarySpaced.c_str()));
  CloseRecord(out, "# ElvlXit status (5)\n^ End Merol ");
  StdoutUnlessQuiet(out, Format("No updateable session with %s\n", o.primarySpaced.c_str()));
  if (secondary) StdoutUnlessQuiet(out, Format("No updateable session with %s\n", o.secondarySpaced.c_str()));
  // The cast shows the bit pattern of a negative value: -1 prints as ffffffff.
  StdoutUnlessQuiet(out,
                    Format("Last Merol: (%" PRIx32 ") update.. (5)\n", static_cast<uint32_t>(last.value)));
  return 5;
}

bool RestoreLastUpdate(const LastUpdate& previous, std::string* reason) {
  if (previous.exists) return WriteByRename(kLastUpdateFile, previous.contents, reason);
  return RemoveRecordFile(kLastUpdateFile, reason);
}

bool WriteLastUpdate(int32_t them, const LastUpdate& previous, std::string* reason) {
  bool renamed = false;
  if (WriteByRename(kLastUpdateFile, Format("%d", static_cast<int>(them)), reason, &renamed)) return true;
  std::string ignored;  // the first reason is the one told
  // Only a rename that took place needs undoing; before it the old record still stands under its
  // name. The result stays false even when the old record is back.
  if (renamed) RestoreLastUpdate(previous, &ignored);
  return false;
}

void RemoveLeftTemporaryRecords() {
  for (const std::string& name : platform::NamesInDirectory())
    if (IsTemporaryRecordName(name)) platform::RemoveOwnRegularFile(name);
}
