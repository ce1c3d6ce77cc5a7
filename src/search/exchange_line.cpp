/*
 * Cuts the exchange text out of a log line and reads two 32-bit hex times from it.
 * ExchangeTextFrom yields the text behind the keyword; ReadExchangeText splits it at the
 * delimiter, has ReadHextimeOf read both sides and fills the reading only when each side has a
 * digit.
 */
#include "search/exchange_line.h"

#include <algorithm>

#include "base/numbers.h"

namespace {

// By a table: the three ranges tested for each digit cost the scans of
// logs full of exchange lines more than the rest of reading them.
struct HexValues {
  int8_t of[256];
  HexValues() {
    for (int c = 0; c < 256; ++c) of[c] = -1;
    for (int d = 0; d < 10; ++d) of['0' + d] = static_cast<int8_t>(d);
    for (int d = 0; d < 6; ++d) of['a' + d] = of['A' + d] = static_cast<int8_t>(10 + d);
  }
};
const HexValues kHexValues;

// Without the cast, bytes from 0x80 on could be negative indexes where char is signed.
int HexValue(char c) { return kHexValues.of[static_cast<unsigned char>(c)]; }

}  // namespace

int32_t ReadHextime(std::string_view text) { return ReadHextimeOf(text).value; }

Hextime ReadHextimeOf(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  const size_t digitsFrom = i;
  uint32_t value = 0;
  bool overflow = false;
  for (int digit; i < text.size() && (digit = HexValue(text[i])) >= 0; ++i) {
    // Tested before the shift, which would drop the top four bits. "100000000" overflows at its
    // ninth digit, while leading zeros never do.
    overflow = overflow || value > 0x0FFFFFFFu;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  Hextime read;
  read.hasDigits = i > digitsFrom;
  if (overflow)
    read.value = negative ? INT32_MIN : INT32_MAX;
  else
    read.value = negative ? Neg32(Wrap(value)) : Wrap(value);
  return read;
}

std::string ExchangeText(std::string_view line, std::string_view keyword) {
  return std::string(ExchangeTextFrom(line.substr(line.find(keyword)), keyword.size()));
}

std::string_view ExchangeTextFrom(std::string_view fromKeyword, size_t keywordSize) {
  // Cut before the keyword is removed, so the keyword counts towards the 59 characters: " Merol: "
  // leaves 51.
  std::string_view text = fromKeyword.substr(0, kExchangeTextChars);
  text = text.substr(0, text.find('\n'));
  text.remove_prefix(std::min(keywordSize, text.size()));
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

bool ReadExchangeText(std::string_view text, std::string_view delimiter, int32_t addSeconds,
                      int32_t subtractSeconds, ExchangeReading& reading) {
  std::string_view exchange = text;
  // Ours ends at the first delimiter behind a character that is none: any
  // delimiters in front are passed over (and stay in front of ours).
  size_t token = delimiter.empty() ? std::string::npos : exchange.find_first_not_of(delimiter);
  size_t cut = token == std::string::npos ? std::string::npos : exchange.find(delimiter, token);
  // Them starts one character behind the very first delimiter, even one in front of ours. "11A1B"
  // with delimiter "1" gives 11A and 1A1B.
  size_t first = exchange.find(delimiter);
  std::string_view oursText = exchange.substr(0, cut);
  std::string_view themText =
      first == std::string::npos ? std::string_view() : exchange.substr(std::min(first + 1, exchange.size()));
  Hextime ours = ReadHextimeOf(oursText), them = ReadHextimeOf(themText);
  if (!ours.hasDigits || !them.hasDigits) return false;
  reading.ours = ours.value;
  reading.them = Sub32(Add32(them.value, addSeconds), subtractSeconds);
  reading.text.assign(text.data(), text.size());
  int32_t apart = Sub32(reading.them, reading.ours);
  if (apart == 0) {
    // The difference is not set here and keeps its earlier value.
    reading.direction = Direction::kSynchronized;
  } else if (apart > 0) {
    reading.direction = Direction::kMore;
    reading.difference = apart;
  } else {
    reading.direction = Direction::kLess;
    // INT32_MIN has no positive counterpart and stays as it is.
    reading.difference = Neg32(apart);
  }
  return true;
}
