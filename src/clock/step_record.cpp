/*
 * Reads the history of clock steps, drops a newest step that was never carried through, and writes
 * or restores the file. MendStepRecord needs lastclok.fil read as well, since comparing the two
 * shows how far the newest step got. The history it leaves is also what RestoreStepRecord can
 * later put back.
 */
#include "clock/step_record.h"

#include "base/files.h"
#include "base/format.h"
#include "report/activity_log.h"

namespace {

StepRecord FailRecord(Output& out, FileStep step, const std::string& told) {
  StepRecord failed;
  StderrAndSystemLog(told);
  failed.end = FailOnFile(out, step, kStepHistoryFile);
  return failed;
}

// lastclok.fil as the step found it.
bool HoldsWhatItHeldBefore(const ClockStep& step, const LastUpdate& last) {
  if (!step.recordBefore) return !last.exists;
  return last.exists && last.value == *step.recordBefore;
}

}  // namespace

StepRecord ReadStepRecord(Output& out) {
  StepRecord record;
  std::string reason;
  switch (ReadStepHistory(record.history, &reason)) {
    case HistoryRead::kRead:
      return record;
    case HistoryRead::kCannotOpen:
      return FailRecord(out, FileStep::kOpen,
                        Format("merol: can't open %s: %s\n", kStepHistoryFile, reason.c_str()));
    case HistoryRead::kCannotRead:
      return FailRecord(out, FileStep::kRead,
                        Format("merol: can't read %s: %s\n", kStepHistoryFile, reason.c_str()));
    case HistoryRead::kMalformed:
      break;
  }
  return FailRecord(out, FileStep::kRead,
                    Format("merol: can't read %s: %s (mend the line, or remove the file to forget the "
                           "steps)\n",
                           kStepHistoryFile, reason.c_str()));
}

void MendStepRecord(StepHistory& history, const LastUpdate& last) {
  if (history.steps.empty()) return;
  const ClockStep& newest = history.steps.back();
  // The step stays if lastclok.fil holds the step's own record, or a value that is neither that
  // nor the earlier one. With 100 before and 200 as the step's record, 200 and 150 keep it and 100
  // drops it. The first test decides when both numbers are equal.
  if ((last.exists && last.value == newest.record) || !HoldsWhatItHeldBefore(newest, last)) return;
  history.steps.pop_back();
  std::string text = StepHistoryText(history), reason;
  if (WriteByRename(kStepHistoryFile, text, &reason)) {
    // The mended text becomes what RestoreStepRecord writes back, so that an undo doesn't return
    // the dropped step.
    history.exists = true;
    history.contents = text;
  } else {
    StderrAndSystemLog(Format("merol: can't write %s: %s\n", kStepHistoryFile, reason.c_str()));
  }
}

bool WriteStepRecord(const StepHistory& history, std::string* reason, bool* renamed) {
  // False with *renamed true means the new history already stands under its name, and the caller
  // needs RestoreStepRecord to get the old one back.
  return WriteByRename(kStepHistoryFile, StepHistoryText(history), reason, renamed);
}

bool RestoreStepRecord(const StepHistory& previous, std::string* reason) {
  if (previous.exists) return WriteByRename(kStepHistoryFile, previous.contents, reason);
  return RemoveRecordFile(kStepHistoryFile, reason);
}
