/*
 * One scan splits a text into sign and digits; ReadDecimal turns them into a wrapped value, and
 * DecimalWraps tells whether that value is the one typed.
 */
#include "base/numbers.h"

namespace {

// What the decimal reader takes of a text: the sign and the digits.
struct DecimalText {
  bool negative = false;
  std::string_view digits;
};

DecimalText ScanDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  DecimalText scanned;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) scanned.negative = text[i++] == '-';
  size_t first = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  scanned.digits = text.substr(first, i - first);
  return scanned;
}

}  // namespace

int32_t ReadDecimal(std::string_view text) {
  DecimalText scanned = ScanDecimal(text);
  // Unsigned, so overflow wraps instead of being undefined: 4294967297 gives 1.
  uint32_t value = 0;
  for (char digit : scanned.digits) value = value * 10u + static_cast<uint32_t>(digit - '0');
  return scanned.negative ? Neg32(Wrap(value)) : Wrap(value);
}

bool DecimalWraps(std::string_view text) {
  DecimalText scanned = ScanDecimal(text);
  std::string_view digits = scanned.digits;
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > 10) return true;  // 10^10 is beyond 2^32
  // At most ten digits get this far, so the sum fits in 64 bits.
  uint64_t value = 0;
  for (char digit : digits) value = value * 10u + static_cast<uint64_t>(digit - '0');
  // The negative side reaches one further: -2147483648 fits, 2147483648 does not.
  return value > (scanned.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1);
}
