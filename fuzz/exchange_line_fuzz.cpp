// The exchange-line reader: the keyword's text cut from an arbitrary line and
// its two hextimes read with an arbitrary delimiter and offsets; a reading
// only of two whole hextimes.
//
// Input: delimiter (0 or 1 byte, by the first byte's low bit), 8 bytes of
// offsets, then keyword and line separated by the first "\n".
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "search/exchange_line.h"
#include "support/fuzz.h"

namespace {

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hextime rule read slowly: the value in 64 bits, saturating once it
// needs more than 32.
int32_t ReferenceHextime(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i] != '\0') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  uint64_t value = 0;
  bool big = false;
  for (; i < text.size() && Digit(text[i]) >= 0; ++i) {
    value = value * 16 + static_cast<uint64_t>(Digit(text[i]));
    if (value > 0xFFFFFFFFull) {
      big = true;
      value = 0xFFFFFFFFull;
    }
  }
  if (big) return negative ? INT32_MIN : INT32_MAX;
  uint32_t low = static_cast<uint32_t>(value);
  return static_cast<int32_t>(negative ? 0u - low : low);
}

// Whether a hex digit follows the white space, the sign and the "0x".
bool ReferenceHasDigit(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i] != '\0') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  return i < text.size() && Digit(text[i]) >= 0;
}

// A hextime is whole: one to eight digits, then white space, the
// delimiter or the end of the text.
bool ReferenceWhole(std::string_view text, std::string_view delimiter) {
  size_t i = 0;
  while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i] != '\0') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  size_t digits = 0;
  while (i + digits < text.size() && Digit(text[i + digits]) >= 0) ++digits;
  if (digits == 0 || digits > 8) return false;
  std::string_view after = text.substr(i + digits);
  return after.empty() || (std::strchr(" \t\n\v\f\r", after[0]) && after[0] != '\0') ||
         (!delimiter.empty() && after.substr(0, delimiter.size()) == delimiter);
}

uint32_t Word(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

static int FuzzOne(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  std::string delimiter = (data[0] & 1) ? std::string(1, static_cast<char>(data[1])) : std::string();
  int32_t add = static_cast<int32_t>(Word(data + 2));
  int32_t subtract = static_cast<int32_t>(Word(data + 6));
  std::string_view rest(reinterpret_cast<const char*>(data + 10), size - 10);
  size_t cut = rest.find('\n');
  std::string_view keyword = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
  std::string_view line = cut == std::string_view::npos ? rest : rest.substr(cut + 1);

  FUZZ_CHECK(ReadHextime(line) == ReferenceHextime(line));
  FUZZ_CHECK(ReadHextimeOf(line).hasDigits == ReferenceHasDigit(line));
  FUZZ_CHECK(ReadHextimeOf(line, delimiter).whole == ReferenceWhole(line, delimiter));

  // Only a line that holds the keyword is an exchange line.
  if (line.find(keyword) == std::string_view::npos) return 0;
  std::string text = ExchangeText(line, keyword);
  FUZZ_CHECK(text.size() <= kExchangeTextChars - std::min(keyword.size(), kExchangeTextChars));
  FUZZ_CHECK(text.find('\n') == std::string::npos);
  FUZZ_CHECK(text.empty() || text[0] != ' ');
  FUZZ_CHECK(line.find(text) != std::string_view::npos);

  // Ours and them texts as the rules cut them.
  size_t token = delimiter.empty() ? std::string::npos : text.find_first_not_of(delimiter);
  size_t oursEnd = token == std::string::npos ? std::string::npos : text.find(delimiter, token);
  size_t first = text.find(delimiter);
  std::string_view oursText = std::string_view(text).substr(0, oursEnd);
  std::string_view themText = first == std::string::npos
                                  ? std::string_view()
                                  : std::string_view(text).substr(std::min(first + 1, text.size()));

  ExchangeReading reading;
  reading.difference = 12345;
  reading.text = "earlier";
  bool read = ReadExchangeText(text, delimiter, add, subtract, reading);
  // No whole hextime, no reading: what an earlier line left stays. A torn
  // line's digits run on into the next, and are no time.
  FUZZ_CHECK(read == (ReferenceWhole(oursText, delimiter) && ReferenceWhole(themText, delimiter)));
  if (!read) {
    FUZZ_CHECK(reading.text == "earlier" && reading.difference == 12345 && reading.ours == 0 &&
               reading.them == 0);
    FUZZ_CHECK(reading.direction == Direction::kLess);
    return 0;
  }
  FUZZ_CHECK(reading.text == text);
  int32_t apart = Sub32(reading.them, reading.ours);
  switch (reading.direction) {
    case Direction::kSynchronized:
      FUZZ_CHECK(apart == 0);
      FUZZ_CHECK(reading.difference == 12345);  // left as it was
      break;
    case Direction::kMore:
      FUZZ_CHECK(apart > 0 && reading.difference == apart);
      break;
    case Direction::kLess:
      FUZZ_CHECK(apart < 0 && reading.difference == Neg32(apart));
      FUZZ_CHECK(reading.difference > 0 || reading.difference == INT32_MIN);
      break;
    default:
      FUZZ_CHECK(!"a direction outside -1, 0, 1");
  }
  // Them is the second hextime moved by the offsets, in 32-bit arithmetic.
  FUZZ_CHECK(reading.ours == ReferenceHextime(oursText));
  FUZZ_CHECK(reading.them == Sub32(Add32(ReferenceHextime(themText), add), subtract));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzOne(data, size); }
