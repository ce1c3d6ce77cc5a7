#include "search/exchange_line.h"

#include <gtest/gtest.h>

#include <string>

TEST(ReadHextime, ReadsAsFarAsItIsAHextime) {
  const std::string forty(40, 'f');
  struct Case {
    std::string text;
    int32_t value;
  } cases[] = {{"2B4F1A30", 0x2B4F1A30},
               {"2b4f1a30", 0x2B4F1A30},
               {"2b4F1a30", 0x2B4F1A30},
               {"0x1f", 31},
               {"0X1F", 31},
               {" \t\n1f", 31},
               {"+1f", 31},
               {"-1f", -31},
               {"-0x10", -16},
               {"+0X10", 16},
               {"7fffffff", INT32_MAX},
               {"80000000", INT32_MIN},
               {"FFFFFFFF", -1},
               {"-FFFFFFFF", 1},
               {"-80000000", INT32_MIN},
               {"100000000", INT32_MAX},
               {"-100000000", INT32_MIN},
               {forty, INT32_MAX},
               {"-" + forty, INT32_MIN},
               {std::string(40, '0') + "1f", 31},
               {"", 0},
               {"xyz", 0},
               {"-", 0},
               {"+", 0},
               {"0x", 0},
               {"0xg1", 0},
               {"- 5", 0},
               {"1f / 2", 31},
               {"12zz34", 0x12},
               {"12\n", 0x12},
               {"/2", 0},
               {"0x0x5", 0}};
  for (const Case& c : cases) EXPECT_EQ(ReadHextime(c.text), c.value) << c.text;
}

TEST(ExchangeText, TakesWhatFollowsTheKeyword) {
  const std::string keyword = " Merol: ";
  const std::string full(51, 'a');  // the 59-character area less the keyword
  struct Case {
    std::string line, text;
  } cases[] = {{"+ 23 Dec 03:30:05 BINK Merol: 2b4f1a30 / 2b4f1a34\n", "2b4f1a30 / 2b4f1a34"},
               {" Merol:     \t5/6\n", "\t5/6"},                // blanks only, not other white space
               {" Merol: 5/6  \n", "5/6  "},                    // trailing blanks stay
               {" Merol: 5/6", "5/6"},                          // a last line without its newline
               {" Merol: 1/2 Merol: 3/4\n", "1/2 Merol: 3/4"},  // the first keyword
               {" Merol: \n", ""},
               {" Merol: " + full + "\n", full},     // fits: the newline is the 60th character
               {" Merol: " + full + "bcd\n", full},  // longer: cut to the area
               {"xx Merol: 6b2aa3d0/6b2aa3d4" + std::string(100, ' ') + "\n",
                "6b2aa3d0/6b2aa3d4" + std::string(34, ' ')},
               {std::string(" Merol: 1\0/2\n", 13), std::string("1\0/2", 4)}};
  for (const Case& c : cases) EXPECT_EQ(ExchangeText(c.line, keyword), c.text) << c.line;
  EXPECT_EQ(ExchangeText("abc 1/2\n", ""), "abc 1/2");
  EXPECT_EQ(ExchangeText("1/2\n", "1/2\n"), "");
}

namespace {

struct Expected {
  int32_t ours, them;
  Direction direction;
  int32_t difference;
};

ExchangeReading Read(const std::string& text, const std::string& delimiter = "/", int32_t add = 0,
                     int32_t subtract = 0) {
  ExchangeReading reading;
  reading.difference = 77;  // what an earlier line left
  ReadExchangeText(text, delimiter, add, subtract, reading);
  return reading;
}

}  // namespace

TEST(ReadExchangeText, DelimiterRules) {
  struct Case {
    std::string text, delimiter;
    Expected expected;
  } cases[] = {{"2B4F1A30 / 2B4F1A34", "/", {0x2B4F1A30, 0x2B4F1A34, Direction::kMore, 4}},
               {"2b4f1a30/2b4f1a34", "/", {0x2B4F1A30, 0x2B4F1A34, Direction::kMore, 4}},
               {"2b4f1a34/2b4f1a30", "/", {0x2B4F1A34, 0x2B4F1A30, Direction::kLess, 4}},
               {"10/10", "/", {16, 16, Direction::kSynchronized, 77}},
               // Only a delimiter after some other character cuts ours.
               {"11A1B", "1", {0x11A, 0x1A1B, Direction::kMore, 0x1A1B - 0x11A}},
               {"\t\t5\t6", "\t", {5, 5, Direction::kSynchronized, 77}},
               // Empty: nothing is cut; them is the text without its first character.
               {"10 20", "", {0x10, 0, Direction::kLess, 16}},
               {"2b4f1a30", "", {0x2B4F1A30, 0xB4F1A30, Direction::kLess, 0x20000000}},
               // "-@/" makes the delimiter "-".
               {"6b2aa3d0-6b2aa3d4", "-", {0x6B2AA3D0, 0x6B2AA3D4, Direction::kMore, 4}},
               {"-10-20", "-", {-16, 16, Direction::kMore, 32}},
               // What follows a blank after the digits is not read.
               {"10 zz/20 (ok)", "/", {16, 32, Direction::kMore, 16}}};
  for (const Case& c : cases) {
    ExchangeReading r;
    r.difference = 77;  // what an earlier line left
    SCOPED_TRACE(c.text + " with delimiter \"" + c.delimiter + "\"");
    ASSERT_TRUE(ReadExchangeText(c.text, c.delimiter, 0, 0, r));
    EXPECT_EQ(r.ours, c.expected.ours);
    EXPECT_EQ(r.them, c.expected.them);
    EXPECT_EQ(r.direction, c.expected.direction);
    EXPECT_EQ(r.difference, c.expected.difference);
    EXPECT_EQ(r.text, c.text);
  }
}

// Ours or them without a hex digit (after the blanks, the sign and "0x"):
// no reading, and what an earlier line left stays, offsets not applied.
TEST(ReadExchangeText, NoDigitIsNoReading) {
  struct Case {
    std::string text, delimiter;
  } cases[] = {{"6b2b3c11 / ", "/"},  // them cut off by the mailer
               {"6b2b3c11 /", "/"},
               {" / 6b2b3c5c", "/"},            // ours missing
               {": 6b2b3c11 / 6b2b3c5c", "/"},  // a keyword typed without its colon
               {"/2b4f1a34", "/"},              // a delimiter in front stays in ours
               {"/10/20", "/"},
               {"2b4f1a30 2b4f1a34", "/"},  // no delimiter: them empty
               {"6b2aa3d0 / 6b2aa3d4", "-"},
               {"", "/"},
               {"0x / 0x10", "/"},  // "0x" alone, a sign alone
               {"10 / -", "/"},
               {"10 / +0x", "/"},
               {"zz / 10", "/"},
               {"5", ""},  // empty delimiter: them is the text less its first character
               // Not whole: a ninth digit, or another character run on.
               {"6b2b3c11 / 6b2b3c5+ 23 Dec 03:20:00 BINK Begin", "/"},
               {"6b2b3c11 / 16b2b3c5c", "/"},
               {"06b2b3c11 / 6b2b3c5c", "/"},
               {"10zz/20", "/"},
               {"10/20zz", "/"},
               {"0x0x1/0X0X2", "/"},
               {std::string("6b2aa3d0\0 / 6b2aa3d4", 20), "/"},
               {"10/20-", "/"}};
  for (const Case& c : cases) {
    ExchangeReading r;
    r.ours = 1;
    r.them = 2;
    r.direction = Direction::kMore;
    r.difference = 1;
    r.text = "1/2";
    SCOPED_TRACE(c.text + " with delimiter \"" + c.delimiter + "\"");
    EXPECT_FALSE(ReadExchangeText(c.text, c.delimiter, 3600, 0, r));
    EXPECT_EQ(r.ours, 1);
    EXPECT_EQ(r.them, 2);
    EXPECT_EQ(r.direction, Direction::kMore);
    EXPECT_EQ(r.difference, 1);
    EXPECT_EQ(r.text, "1/2");
  }
  // One digit either side is enough, and eight; a blank or the delimiter
  // may follow, then anything.
  ExchangeReading r;
  EXPECT_TRUE(ReadExchangeText("0 / 0x0 zz", "/", 0, 0, r));
  EXPECT_TRUE(ReadExchangeText("-0/ +f", "/", 0, 0, r));
  EXPECT_EQ(r.them, 15);
  EXPECT_TRUE(ReadExchangeText("6b2b3c11\t/\t6b2b3c5c\tBINK", "/", 0, 0, r));
  EXPECT_TRUE(ReadExchangeText("-0x7fffffff / 0x80000000", "/", 0, 0, r));
  EXPECT_TRUE(ReadExchangeText("10-20-30", "-", 0, 0, r));
  EXPECT_EQ(r.them, 0x20);
}

TEST(ReadHextimeOf, WholeIsOneToEightDigitsAndAnEnd) {
  struct Case {
    std::string text, delimiter;
    bool hasDigits, whole;
  } cases[] = {{"6b2b3c5c", "/", true, true},   {" \t+0x6b2b3c5c ", "/", true, true},
               {"6b2b3c5c/", "/", true, true},  {"6b2b3c5c-", "-", true, true},
               {"6b2b3c5c-", "/", true, false}, {"6b2b3c5c+", "/", true, false},
               {"06b2b3c5c", "/", true, false},  // nine digits, though the value fits
               {"6b2b3c5", "", true, true},     {"6b2b3c5x", "", true, false},
               {"0x", "/", false, false},       {"", "/", false, false}};
  for (const Case& c : cases) {
    Hextime read = ReadHextimeOf(c.text, c.delimiter);
    EXPECT_EQ(read.hasDigits, c.hasDigits) << c.text;
    EXPECT_EQ(read.whole, c.whole) << c.text;
  }
}

// What a mailer writes before the keyword, and what a remote's text puts
// there.
TEST(OnlyPrefixBefore, TheMarkTheStampAndTheTag) {
  for (const char* prefix :
       {"", " ", "* 23 Dec 03:12:33 BINK ", "* 23 Dec 03:12:33 BINK", "+ 23 Dec 03:12:33 MAX ", "  03:12:33 ",
        "# ", ": BINK", "xx", "12/23/92 03:12 ", "Wed 23.12.2026 3:12 FD ", "- 2026-12-23 03:12:33 ",
        "\x01 23 DEC 03:12:33 TASK1 "})
    EXPECT_TRUE(OnlyPrefixBefore(prefix)) << prefix;
  for (const char* prefix :
       {"* 23 Dec 03:10:31 BINK Session with 2:250/9 Evil 2:250/1 ", "* 23 Dec 03:10:31 BINK Evil ",
        "* 23 Dec 03:10:31 BINK  Sysop: ", "+ 03:31 done, ", "* 23 Dec 03:10:31 2:250/9 Evil ", "* * 23 Dec ",
        "* 23 Dec 03:12:33 BINKLEYTERM ", "* 23 Dec 03:10:31 BINK Received x.pkt ",
        "* 23 Dec 03:12:33 BINK\t", "* 23 Dez 03:12:33 BINK ", "12345 ", "1:2:3:4 "})
    EXPECT_FALSE(OnlyPrefixBefore(prefix)) << prefix;
}

TEST(ReadExchangeText, OffsetsAndTheWrappedDifference) {
  struct Case {
    std::string text;
    int32_t add, subtract;
    Expected expected;
  } cases[] = {{"2b4f1a30/2b4f1a30", 3600, 0, {0x2B4F1A30, 0x2B4F1A30 + 3600, Direction::kMore, 3600}},
               {"2b4f1a30/2b4f1a30", 0, 3600, {0x2B4F1A30, 0x2B4F1A30 - 3600, Direction::kLess, 3600}},
               {"2b4f1a30/2b4f1a30", 3600, 3600, {0x2B4F1A30, 0x2B4F1A30, Direction::kSynchronized, 77}},
               // The offsets wrap in 32 bits.
               {"7ffffff0/7fffffff", 1, 0, {0x7FFFFFF0, INT32_MIN, Direction::kMore, 16}},
               {"0/80000000", 0, 1, {0, INT32_MAX, Direction::kMore, INT32_MAX}},
               {"0/7fffffff", INT32_MAX, 0, {0, -2, Direction::kLess, 2}},
               // An exchange across the 2038 wrap keeps its direction.
               {"7ffffffe/80000002", 0, 0, {INT32_MAX - 1, INT32_MIN + 2, Direction::kMore, 4}},
               {"80000002/7ffffffe", 0, 0, {INT32_MIN + 2, INT32_MAX - 1, Direction::kLess, 4}},
               {"ffffffff/1", 0, 0, {-1, 1, Direction::kMore, 2}},
               // Exactly -2^31 apart, either way round: less, -2147483648.
               {"80000000/0", 0, 0, {INT32_MIN, 0, Direction::kLess, INT32_MIN}},
               {"0/80000000", 0, 0, {0, INT32_MIN, Direction::kLess, INT32_MIN}},
               {"1/80000001", 0, 0, {1, INT32_MIN + 1, Direction::kLess, INT32_MIN}},
               // 2^31 - 1 apart is still a plain difference.
               {"0/7fffffff", 0, 0, {0, INT32_MAX, Direction::kMore, INT32_MAX}},
               {"7fffffff/0", 0, 0, {INT32_MAX, 0, Direction::kLess, INT32_MAX}}};
  for (const Case& c : cases) {
    ExchangeReading r = Read(c.text, "/", c.add, c.subtract);
    SCOPED_TRACE(c.text + " /a" + std::to_string(c.add) + " /s" + std::to_string(c.subtract));
    EXPECT_EQ(r.ours, c.expected.ours);
    EXPECT_EQ(r.them, c.expected.them);
    EXPECT_EQ(r.direction, c.expected.direction);
    EXPECT_EQ(r.difference, c.expected.difference);
  }
}

TEST(CutInsideDigits, TheAreaOrThePieceEndCutAHextime) {
  const std::string line = " Merol: 1/" + std::string(41, ' ') + "123456789abc\n";
  std::string_view text = ExchangeTextFrom(line, 8);
  ASSERT_EQ(text, "1/" + std::string(41, ' ') + "12345678");
  EXPECT_TRUE(CutInsideDigits(line, text, false));
  const std::string blank = " Merol: 1/" + std::string(41, ' ') + "12345678 abc\n";
  EXPECT_FALSE(CutInsideDigits(blank, ExchangeTextFrom(blank, 8), false));
  const std::string ended = " Merol: 1/2\n", last = " Merol: 1/2";
  EXPECT_FALSE(CutInsideDigits(ended, ExchangeTextFrom(ended, 8), true));
  EXPECT_FALSE(CutInsideDigits(last, ExchangeTextFrom(last, 8), false));
  EXPECT_TRUE(CutInsideDigits(last, ExchangeTextFrom(last, 8), true));  // the piece ends, the line goes on
}
