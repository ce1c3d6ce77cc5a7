#include "search/working_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/files.h"
#include "base/format.h"
#include "base/version.h"
#include "platform/ending_signals.h"
#include "platform/platform.h"
#include "report/activity_log.h"
#include "report/stamp.h"
#include "search/scan_targets.h"

namespace {

struct CopyState {
  int32_t nameIndex = 0;
  std::string name;     // the working copy
  std::string source;   // the mailer log, or NotFound.Log
};

// A name is free when nothing has it. Where the directory cannot even be
// searched, no later name can be free either.
enum class NameState { kFree, kTaken, kUnusable };

NameState StateOfName(const std::string& name) {
  struct stat info;
  if (lstat(name.c_str(), &info) == 0) return NameState::kTaken;
  return errno == ENOENT ? NameState::kFree : NameState::kUnusable;
}

bool ChooseFreeName(CopyState& copy, int32_t from) {
  for (int32_t index = from; index < kWorkingCopyNames; ++index) {
    std::string name = WorkingCopyName(index);
    NameState state = StateOfName(name);
    if (state == NameState::kUnusable) return false;
    if (state == NameState::kTaken) continue;
    copy.nameIndex = index;
    copy.name = name;
    return true;
  }
  return false;
}

int FailTemporaryName() {
  SayAlways("\nFatal error on temporary file creation.. (6)\n");
  return 6;
}

int FailOpen(const Output& out, const std::string& name) {
  Say(out, Format("Can't open %s.. (2)\n", name.c_str()));
  CloseRecord(out, Format("! Open failed on %s (2)\n^ End Merol ", name.c_str()));
  return 2;
}

int FailCopy(const Output& out, const char* console, const char* record, const std::string& name) {
  Say(out, Format(console, name.c_str()));
  CloseRecord(out, Format(record, name.c_str()));
  return 2;
}

int FailRead(const Output& out, const std::string& name) {
  return FailCopy(out, "Can't read %s.. (2)\n", "! Read failed on %s (2)\n^ End Merol ", name);
}

int FailWrite(const Output& out, const std::string& name) {
  return FailCopy(out, "Can't write %s.. (2)\n", "! Write failed on %s (2)\n^ End Merol ", name);
}

// A file planted under the chosen name is never written through: the copy
// is created exclusively, and a name taken meanwhile gives way to the next.
// Returns -1 with errno, or -2 when no free name is left.
int CreateWorkingCopy(CopyState& copy, MailerLogCopy& result) {
  for (;;) {
    // Created and owned with the signals held: one in between would leave it.
    sigset_t previous = HoldEndingSignals();
    int fd = open(copy.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = errno;
    if (fd >= 0) result.file.Own(copy.name);
    RestoreSignalMask(previous);
    if (fd >= 0) {
      result.name = copy.name;
      return fd;
    }
    errno = error;
    if (errno != EEXIST) return -1;
    if (!ChooseFreeName(copy, copy.nameIndex + 1)) return -2;
  }
}

RunEnd CopyByProgram(const Output& out, CopyState& copy, MailerLogCopy& result) {
  Record(out, "* Dos level Copy\n");
  int fd = CreateWorkingCopy(copy, result);
  if (fd == -2) return FailTemporaryName();
  if (fd < 0) return FailOpen(out, copy.name);
  close(fd);
  if (!RunProgramQuietly({"cp", "--", copy.source, copy.name})) return FailOpen(out, copy.name);
  if (access(copy.name.c_str(), W_OK) != 0) {
    result.file.Keep();
    return FailOpen(out, copy.name);
  }
  return std::nullopt;
}

// One buffer for both ways of reading the log, kept off the stack.
char copyBuffer[kCopyBlockBytes + 1];

// The scan runs on each block as it is copied: the copy is what it would
// read back, so reading it again would only cost time.
RunEnd CopyBlocks(const Output& out, const CopyState& copy, int source, int target, SessionScan& scan) {
  bool endMarkSeen = false;
  while (!endMarkSeen) {
    ssize_t count = ReadSome(source, copyBuffer, kCopyBlockBytes);
    if (count < 0) return FailRead(out, copy.source);
    if (count == 0) break;
    size_t size = TranslateText(copyBuffer, static_cast<size_t>(count), &endMarkSeen);
    if (!WriteAll(target, copyBuffer, size)) return FailWrite(out, copy.name);
    ScanBlock(scan, std::string_view(copyBuffer, size));
  }
  return std::nullopt;
}

RunEnd CopyByBlocks(const CommandLine& line, const Output& out, CopyState& copy, MailerLogCopy& result) {
  int source = open(copy.source.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return FailOpen(out, copy.source);
  int target = CreateWorkingCopy(copy, result);
  if (target == -2) {
    close(source);
    return FailTemporaryName();
  }
  if (target < 0) {
    close(source);
    Say(out, Format("Can't open %s.. (2)\n", line.mailerLogName.c_str()));
    return 2;
  }
  RunEnd end = CopyBlocks(out, copy, source, target, result.scan);
  close(source);
  if (close(target) != 0 && !end) return FailWrite(out, copy.name);
  return end;
}

RunEnd OpenForSearch(const Output& out, MailerLogCopy& result) {
  result.fd = open(result.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (result.fd >= 0) return std::nullopt;
  result.file.Keep();
  Say(out, Format("\nCan't find %s\n", result.name.c_str()));
  CloseRecord(out, Format("! Open failed on %s (2)\n^ End Merol ", result.name.c_str()));
  Say(out, "(2)\n");
  return 2;
}

#if defined(__SSE2__)
// In a CRLF log every line holds a carriage return, and a call per line to
// find and move them cost more than the scan. A 16-byte chunk with one
// carriage return is closed up in a register and stored in place, within
// bytes already loaded; chunks with more (lines under 16 characters) are rare
// and go byte by byte. Returns where it stopped.
const char* DropCarriageReturnsVector(const char* in, const char* end, char*& out) {
  // Loaded from 16 - p, it keeps the p bytes before the carriage return.
  alignas(16) static const unsigned char kKeep[32] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  for (; end - in >= 16; in += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, carriageReturn)));
    if (mask & (mask - 1)) {
      for (int k = 0; k < 16; ++k) {
        *out = in[k];
        out += in[k] != '\r';
      }
      continue;
    }
    // Without a branch on whether there is one: that branch mispredicts.
    unsigned at = static_cast<unsigned>(__builtin_ctz(mask | 0x10000u));
    __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - at));
    __m128i closed =
        _mm_or_si128(_mm_and_si128(keep, chunk), _mm_andnot_si128(keep, _mm_srli_si128(chunk, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), closed);
    out += 16 - (mask != 0);
  }
  return in;
}
#endif

}  // namespace

WorkingCopyFile& WorkingCopyFile::operator=(WorkingCopyFile&& other) noexcept {
  if (this != &other) {
    Remove();
    name_ = std::move(other.name_);
    signalSlot_ = other.signalSlot_;
    other.name_.clear();
    other.signalSlot_ = -1;
  }
  return *this;
}

void WorkingCopyFile::Own(const std::string& name) {
  name_ = name;
  signalSlot_ = RemoveOnEndingSignal(name);
}

void WorkingCopyFile::Keep() {
  ForgetOnEndingSignal(signalSlot_);
  signalSlot_ = -1;
  name_.clear();
}

// Held over the removal: a signal in between would remove the name again,
// by then perhaps another run's new copy.
void WorkingCopyFile::Remove() {
  if (name_.empty()) return;
  sigset_t previous = HoldEndingSignals();
  unlink(name_.c_str());
  ForgetOnEndingSignal(signalSlot_);
  RestoreSignalMask(previous);
  signalSlot_ = -1;
  name_.clear();
}

std::string WorkingCopyName(int32_t index) {
  char letters[5];
  for (int i = 4; i >= 0; --i, index /= 26) letters[i] = static_cast<char>('A' + index % 26);
  return std::string("mrol") + letters[0] + letters[1] + '.' + letters[2] + letters[3] + letters[4];
}

size_t TranslateText(char* data, size_t size, bool* endMarkSeen) {
  if (const void* mark = std::memchr(data, kEndOfFileMark, size)) {
    size = static_cast<size_t>(static_cast<char*>(const_cast<void*>(mark)) - data);
    *endMarkSeen = true;
  }
  char* out = static_cast<char*>(std::memchr(data, '\r', size));
  if (!out) return size;
  const char* in = out;
  const char* end = data + size;
#if defined(__SSE2__)
  in = DropCarriageReturnsVector(in, end, out);
#endif
  for (; in < end; ++in) {
    *out = *in;
    out += *in != '\r';
  }
  return static_cast<size_t>(out - data);
}

MailerLogCopy CopyMailerLog(const CommandLine& line, const Output& out) {
  MailerLogCopy result;
  CopyState copy;
  if (!ChooseFreeName(copy, 0)) {
    result.end = FailTemporaryName();
    return result;
  }
  copy.source = line.mailerLogName;
  if (out.log.stream) {
    Record(out, Format("\n%s - ", kVersionLabel));
    result.headerStamp = StampTimeOfDay(out, StampDestination::kActivityLog);
  }
  // Only the file to copy is called so; messages and records that name the
  // mailer log keep it as found or named, empty here.
  if (copy.source.empty()) copy.source = "NotFound.Log";

  result.scan = StartScan(ScanTargetsOf(line.switches, line.objects));
  result.readBack = line.switches.dosCopy != 0;
  result.end =
      line.switches.dosCopy ? CopyByProgram(out, copy, result) : CopyByBlocks(line, out, copy, result);
  if (!result.end) result.end = OpenForSearch(out, result);
  return result;
}

RunEnd ReadBackCopy(MailerLogCopy& copy, const Output& out) {
  RunEnd end;
  bool endMarkSeen = false;
  while (copy.readBack && !endMarkSeen && !end) {
    ssize_t count = ReadSome(copy.fd, copyBuffer, kCopyBlockBytes);
    if (count < 0) end = FailRead(out, copy.name);
    if (count <= 0) break;
    ScanBlock(copy.scan, std::string_view(copyBuffer, TranslateText(copyBuffer, static_cast<size_t>(count),
                                                                    &endMarkSeen)));
  }
  close(copy.fd);
  copy.fd = -1;
  return end;
}
