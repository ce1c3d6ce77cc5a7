#include "search/working_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"
#include "report/activity_log.h"
#include "report/stamp.h"
#include "run/end_of_run.h"
#include "run/output.h"
#include "run/run.h"
#include "search/session_search.h"

namespace {

struct CopyState {
  int32_t nameIndex = 0;
  std::string name;     // the working copy
  std::string source;   // the mailer log, or NotFound.Log
};

bool NameIsFree(const std::string& name) {
  struct stat info;
  return lstat(name.c_str(), &info) != 0 && errno == ENOENT;
}

bool ChooseFreeName(CopyState& copy, int32_t from) {
  for (int32_t index = from; index < kWorkingCopyNames; ++index)
    if (NameIsFree(WorkingCopyName(index))) {
      copy.nameIndex = index;
      copy.name = WorkingCopyName(index);
      return true;
    }
  return false;
}

[[noreturn]] void FailTemporaryName() {
  SayAlways("\nFatal error on temporary file creation.. (6)\n");
  EndRun(6);
}

[[noreturn]] void FailOpen(Run& run, const std::string& name) {
  Say(run, Format("Can't open %s.. (2)\n", name.c_str()));
  CloseRecord(run, Format("! Open failed on %s (2)\n^ End Merol ", name.c_str()));
  EndRun(2);
}

// A file planted under the chosen name is never written through: the copy
// is created exclusively, and a name taken meanwhile gives way to the next.
int CreateWorkingCopy(CopyState& copy) {
  for (;;) {
    int fd = open(copy.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    if (!ChooseFreeName(copy, copy.nameIndex + 1)) FailTemporaryName();
  }
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

ssize_t ReadBlock(int fd, char* buffer, size_t size) {
  ssize_t count;
  do count = read(fd, buffer, size);
  while (count < 0 && errno == EINTR);
  return count;
}

[[noreturn]] void FailCopy(Run& run, const CopyState& copy, const char* console, const char* record,
                           const std::string& name) {
  unlink(copy.name.c_str());
  Say(run, Format(console, name.c_str()));
  CloseRecord(run, Format(record, name.c_str()));
  EndRun(2);
}

void CopyByProgram(Run& run, CopyState& copy) {
  Record(run, "* Dos level Copy\n");
  int fd = CreateWorkingCopy(copy);
  if (fd < 0) FailOpen(run, copy.name);
  close(fd);
  if (!RunProgramQuietly({"cp", "--", copy.source, copy.name})) {
    unlink(copy.name.c_str());
    FailOpen(run, copy.name);
  }
  if (access(copy.name.c_str(), W_OK) != 0) FailOpen(run, copy.name);
}

// The scan runs on each block as it is copied: the copy is what it would
// read back, so reading it again would only cost time.
void CopyByBlocks(Run& run, CopyState& copy, SessionScan& scan) {
  int source = open(copy.source.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) FailOpen(run, copy.source);
  int target = CreateWorkingCopy(copy);
  if (target < 0) {
    Say(run, Format("Can't open %s.. (2)\n", run.mailerLogName.c_str()));
    EndRun(2);
  }
  static char buffer[kCopyBlockBytes + 1];
  bool endMarkSeen = false;
  while (!endMarkSeen) {
    ssize_t count = ReadBlock(source, buffer, kCopyBlockBytes);
    if (count < 0)
      FailCopy(run, copy, "Can't read %s.. (2)\n", "! Read failed on %s (2)\n^ End Merol ", copy.source);
    if (count == 0) break;
    size_t size = TranslateText(buffer, static_cast<size_t>(count), &endMarkSeen);
    if (!WriteAll(target, buffer, size))
      FailCopy(run, copy, "Can't write %s.. (2)\n", "! Write failed on %s (2)\n^ End Merol ", copy.name);
    ScanBlock(scan, std::string_view(buffer, size));
  }
  close(source);
  if (close(target) != 0)
    FailCopy(run, copy, "Can't write %s.. (2)\n", "! Write failed on %s (2)\n^ End Merol ", copy.name);
}

// The copy program's copy is read back with the same text translation.
void ScanCopy(Run& run, const CopyState& copy, int fd, SessionScan& scan) {
  static char buffer[kCopyBlockBytes + 1];
  bool endMarkSeen = false;
  while (!endMarkSeen) {
    ssize_t count = ReadBlock(fd, buffer, kCopyBlockBytes);
    if (count < 0) {
      close(fd);
      FailCopy(run, copy, "Can't read %s.. (2)\n", "! Read failed on %s (2)\n^ End Merol ", copy.name);
    }
    if (count == 0) break;
    ScanBlock(scan, std::string_view(buffer, TranslateText(buffer, static_cast<size_t>(count), &endMarkSeen)));
  }
}

int OpenForSearch(Run& run, const CopyState& copy) {
  int fd = open(copy.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return fd;
  Say(run, Format("\nCan't find %s\n", copy.name.c_str()));
  CloseRecord(run, Format("! Open failed on %s (2)\n^ End Merol ", copy.name.c_str()));
  Say(run, "(2)\n");
  EndRun(2);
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
    __m128i closed = _mm_or_si128(_mm_and_si128(keep, chunk), _mm_andnot_si128(keep, _mm_srli_si128(chunk, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), closed);
    out += 16 - (mask != 0);
  }
  return in;
}
#endif

}  // namespace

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

void RunMailerLogStage(Run& run) {
  CopyState copy;
  if (!ChooseFreeName(copy, 0)) FailTemporaryName();
  copy.source = run.mailerLogName;
  Record(run, Format("\n%s - ", kVersionLabel));
  if (run.switches.activityLog) StampTimeOfDay(run, StampDestination::kActivityLog);
  // Only the file to copy is called so; messages and records that name the
  // mailer log keep it as found or named, empty here.
  if (copy.source.empty()) copy.source = "NotFound.Log";

  SessionScan scan = StartScan(run.objects, run.switches);
  if (run.switches.dosCopy)
    CopyByProgram(run, copy);
  else
    CopyByBlocks(run, copy, scan);
  int fd = OpenForSearch(run, copy);
  LastUpdate last = BeginSessionSearch(run);
  if (run.switches.dosCopy) ScanCopy(run, copy, fd, scan);
  close(fd);
  EndSessionSearch(run, copy.name, scan, last);
}
