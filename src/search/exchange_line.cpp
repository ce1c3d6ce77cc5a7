#include "search/exchange_line.h"

#include <algorithm>

#include "base/calendar.h"
#include "base/numbers.h"
#include "base/text.h"
#include "search/scan_targets.h"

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

bool AllDigits(std::string_view token) {
  return std::all_of(token.begin(), token.end(), [](char c) { return IsDigit(c); });
}

bool IsNameIn(std::string_view token, const char* const* names, size_t count) {
  for (size_t k = 0; k < count; ++k)
    if (EqualsIgnoringCase(token, names[k])) return true;
  return false;
}

// Groups of digits with one separator between them, as a time or a date
// is written: each group at most groupDigits long, two or three of them.
bool IsDigitGroups(std::string_view token, char separator, size_t groupDigits) {
  size_t groups = 0;
  for (size_t from = 0;; ++groups) {
    size_t end = std::min(token.find(separator, from), token.size());
    std::string_view group = token.substr(from, end - from);
    if (group.empty() || group.size() > groupDigits || !AllDigits(group)) return false;
    if (end == token.size()) return groups + 1 >= 2 && groups + 1 <= 3;
    from = end + 1;
  }
}

// A day, a year, a month or day name, a time of day or a date.
bool IsStampToken(std::string_view token) {
  if (token.size() <= 4 && AllDigits(token)) return true;
  if (IsNameIn(token, kMonthNames, 12) || IsNameIn(token, kDayNames, 7)) return true;
  if (IsDigitGroups(token, ':', 2)) return true;
  for (char separator : {'/', '.', '-'})
    if (IsDigitGroups(token, separator, 4)) return true;
  return false;
}

// A word that begins with a letter.
bool IsTag(std::string_view token) {
  return token.size() <= 8 && IsLetter(token[0]) &&
         std::all_of(token.begin(), token.end(), [](char c) { return IsLetter(c) || IsDigit(c); });
}

}  // namespace

bool OnlyPrefixBefore(std::string_view text) {
  enum class Expect { kMark, kStamp, kNothing } expect = Expect::kMark;
  for (size_t at = 0;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at == text.size()) return true;
    size_t end = std::min(text.find(' ', at), text.size());
    std::string_view token = text.substr(at, end - at);
    at = end;
    if (expect == Expect::kNothing) return false;
    if (expect == Expect::kMark && token.size() == 1 && !IsLetter(token[0]) && !IsDigit(token[0])) {
      expect = Expect::kStamp;
      continue;
    }
    if (IsStampToken(token)) {
      expect = Expect::kStamp;
      continue;
    }
    // The tag is the last word before the keyword.
    if (!IsTag(token)) return false;
    expect = Expect::kNothing;
  }
}

int32_t ReadHextime(std::string_view text) { return ReadHextimeOf(text).value; }

Hextime ReadHextimeOf(std::string_view text, std::string_view delimiter) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  const size_t digitsFrom = i;
  uint32_t value = 0;
  bool overflow = false;
  for (int digit; i < text.size() && (digit = HexValue(text[i])) >= 0; ++i) {
    overflow = overflow || value > 0x0FFFFFFFu;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  Hextime read;
  read.hasDigits = i > digitsFrom;
  read.whole = read.hasDigits && i - digitsFrom <= kHextimeDigitsMax &&
               (i == text.size() || IsCSpace(text[i]) ||
                (!delimiter.empty() && text.substr(i, delimiter.size()) == delimiter));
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

bool CutInsideDigits(std::string_view fromKeyword, std::string_view text, bool lineGoesOn) {
  if (text.empty() || HexValue(text.back()) < 0) return false;
  size_t end = static_cast<size_t>(text.data() - fromKeyword.data()) + text.size();
  return end < fromKeyword.size() ? HexValue(fromKeyword[end]) >= 0 : lineGoesOn;
}

bool ReadExchangeText(std::string_view text, std::string_view delimiter, int32_t addSeconds,
                      int32_t subtractSeconds, ExchangeReading& reading) {
  std::string_view exchange = text;
  // Ours ends at the first delimiter behind a character that is none: any
  // delimiters in front are passed over (and stay in front of ours).
  size_t token = delimiter.empty() ? std::string::npos : exchange.find_first_not_of(delimiter);
  size_t cut = token == std::string::npos ? std::string::npos : exchange.find(delimiter, token);
  size_t first = exchange.find(delimiter);
  std::string_view oursText = exchange.substr(0, cut);
  std::string_view themText =
      first == std::string::npos ? std::string_view() : exchange.substr(std::min(first + 1, exchange.size()));
  Hextime ours = ReadHextimeOf(oursText, delimiter), them = ReadHextimeOf(themText, delimiter);
  if (!ours.whole || !them.whole) return false;
  TakeClocks(reading, ours.value, them.value, addSeconds, subtractSeconds);
  reading.text.assign(text.data(), text.size());
  return true;
}
