/*
 * Tables of typed texts pin what ReadDecimal gives and which numbers DecimalWraps reports, on both
 * edges of the signed 32-bit range.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

// 4294967296 is 2^32 and wraps to 0; in "- 5" the blank after the sign ends the number before any
// digit.
TEST(ReadDecimal, ReadsAsFarAsItIsANumber) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"3600", 3600},
               {"-3600", -3600},
               {"+12", 12},
               {"  \t42", 42},
               {"12abc", 12},
               {"", 0},
               {"abc", 0},
               {"-", 0},
               {"2147483647", INT32_MAX},
               {"2147483648", INT32_MIN},
               {"4294967296", 0},
               {"4294967297", 1},
               {"-2147483648", INT32_MIN},
               {"- 5", 0}};
  for (const Case& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << c.text;
}

TEST(DecimalWraps, OnlyANumberOutsideTheSigned32BitRange) {
  // The last text exceeds even 64 bits, so the digit count must catch it before the sum.
  for (const char* text : {"2147483648", "-2147483649", "4294967371", "+99999999999", "12345678901x",
                           "  -4294967296", "100000000000000000000"})
    EXPECT_TRUE(DecimalWraps(text)) << text;
  for (const char* text : {"2147483647", "-2147483648", "0", "", "abc", "-", "3600", "000000000000000003600",
                           "-00000000002147483648", "2147483647 1", "- 99999999999"})
    EXPECT_FALSE(DecimalWraps(text)) << text;
}
