#include "base/text_translation.h"

#include <cinttypes>
#include <cstring>

#include "base/format.h"
#include "base/vector_kernels.h"

namespace {

using LineEnds = TextTranslation::LineEnds;

// Every carriage return a line end, a line feed right after one part of it.
size_t EndLinesAtCarriageReturns(TextTranslation& t, char* data, size_t size) {
  size_t out = 0;
  for (size_t in = 0; in < size; ++in) {
    char c = data[in];
    bool sameLineEnd = c == '\n' && t.afterCarriageReturn;
    t.afterCarriageReturn = c == '\r';
    if (sameLineEnd) continue;
    data[out++] = c == '\r' ? '\n' : c;
  }
  return out;
}

// The first line end tells the log's kind: a line feed, or a carriage
// return before one, is a log of line feeds; a carriage return before any
// other byte ends its lines with carriage returns. One that ends the block
// is given as a line end, and a line feed that begins the next is then the
// same one: either way the text given is the same.
void LearnLineEnds(TextTranslation& t, const char* data, size_t size) {
  if (t.afterCarriageReturn) {
    if (size > 0) t.lineEnds = data[0] == '\n' ? LineEnds::kLineFeed : LineEnds::kCarriageReturn;
    return;
  }
  const char* feed = static_cast<const char*>(std::memchr(data, '\n', size));
  const char* ret =
      static_cast<const char*>(std::memchr(data, '\r', feed ? static_cast<size_t>(feed - data) : size));
  if (!ret) {
    if (feed) t.lineEnds = LineEnds::kLineFeed;
    return;
  }
  size_t after = static_cast<size_t>(ret - data) + 1;
  if (after < size) t.lineEnds = data[after] == '\n' ? LineEnds::kLineFeed : LineEnds::kCarriageReturn;
}

}  // namespace

TextTranslation StartTranslation(bool endsAtMark) {
  TextTranslation translation;
  translation.endsAtMark = endsAtMark;
  return translation;
}

size_t TranslateBlock(TextTranslation& t, char* data, size_t size) {
  if (t.markMet) return 0;
  if (t.endsAtMark) {
    if (const void* mark = std::memchr(data, kEndOfFileMark, size)) {
      size = static_cast<size_t>(static_cast<const char*>(mark) - data);
      t.markMet = true;
      t.markAt = t.bytesIn + size;
    }
  }
  t.bytesIn += size;
  if (t.lineEnds == LineEnds::kUnknown) LearnLineEnds(t, data, size);
  switch (t.lineEnds) {
    case LineEnds::kLineFeed:
      // A carriage return the last block gave as a line end, and its line feed.
      if (t.afterCarriageReturn && size > 0 && data[0] == '\n') {
        t.afterCarriageReturn = false;
        std::memmove(data, data + 1, size - 1);
        --size;
      }
      return DropCarriageReturns(data, size);
    case LineEnds::kCarriageReturn:
    case LineEnds::kUnknown:
      // Unknown, the block holds no line end but perhaps a last carriage return.
      return EndLinesAtCarriageReturns(t, data, size);
  }
  return size;
}

std::string ByteCountText(uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1024) return Format("%" PRIu64 " bytes", bytes);
  const char* units[] = {"KB", "MB", "GB", "TB"};
  uint64_t unit = 1024;
  size_t k = 0;
  while (k + 1 < 4 && bytes >= unit * 1024) {
    unit *= 1024;
    ++k;
  }
  return Format("%" PRIu64 " %s", (bytes + unit / 2) / unit, units[k]);
}

std::string EndMarkNote(const std::string& logName, const TextTranslation& t, uint64_t fileBytes) {
  if (!t.markMet || t.markAt + 1 >= fileBytes) return "";
  uint64_t after = fileBytes - t.markAt - 1;
  return Format("merol: %s: the data ends at a code 26 at byte %" PRIu64 "; %s after it %s not read\n",
                logName.c_str(), t.markAt, ByteCountText(after).c_str(), after == 1 ? "is" : "are");
}
