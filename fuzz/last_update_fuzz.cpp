// The last-update record reader on arbitrary file contents.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"
#include "clock/last_update.h"
#include "support/fuzz.h"

static int FuzzOne(const uint8_t* data, size_t size) {
  std::string_view contents(reinterpret_cast<const char*>(data), size);
  LastUpdate record = ParseLastUpdate(contents);

  // The first line as read: a prefix of the file, one line piece at most,
  // its only newline at its end, no carriage return in it (one ends it).
  const std::string& line = record.firstLine;
  FUZZ_CHECK(contents.substr(0, line.size()) == line);
  FUZZ_CHECK(line.size() <= kLinePieceChars);
  FUZZ_CHECK(line.find('\r') == std::string::npos);
  size_t newline = line.find('\n');
  FUZZ_CHECK(newline == std::string::npos || newline + 1 == line.size());
  FUZZ_CHECK(newline != std::string::npos || line.size() == std::min(size, kLinePieceChars) ||
             contents[line.size()] == '\r');

  // Where the number is small enough for the C library to read exactly, the
  // two agree; the C reader stops at a NUL, so compare up to one.
  std::string text = line.substr(0, line.find('\0'));
  char* end = nullptr;
  long long exact = std::strtoll(text.c_str(), &end, 10);
  size_t digits = 0;
  for (const char* p = text.c_str(); p < end; ++p) digits += *p >= '0' && *p <= '9';
  if (digits <= 18 && exact >= INT32_MIN && exact <= INT32_MAX)
    FUZZ_CHECK(record.value == static_cast<int32_t>(exact));
  if (end == text.c_str()) FUZZ_CHECK(record.value == 0);

  // What the program writes reads back as itself.
  char written[16];
  std::snprintf(written, sizeof written, "%d", static_cast<int>(record.value));
  FUZZ_CHECK(ParseLastUpdate(written).value == record.value);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzOne(data, size); }
