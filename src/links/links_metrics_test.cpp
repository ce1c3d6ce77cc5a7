/*
 * Checks the escaping of label values, including that braces pass unchanged and that a two-byte
 * UTF-8 character becomes two question marks.
 */
#include "links/links_metrics.h"

#include <gtest/gtest.h>

#include <string>

TEST(EscapeLabelValue, AsTheExpositionFormatWants) {
  struct Case {
    std::string text, escaped;
  } cases[] = {
      {"2:250/1.3@fidonet", "2:250/1.3@fidonet"},
      {"a\\b\"c\nd", "a\\\\b\\\"c\\nd"},
      {std::string("\0\t\r\x7f\xc3\xa9", 6), "??????"},
      {"{x=\"y\"}", "{x=\\\"y\\\"}"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeLabelValue(c.text), c.escaped) << c.escaped;
}
