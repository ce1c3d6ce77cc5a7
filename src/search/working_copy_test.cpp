/*
 * Checks TranslateText, which works in place, against a plain model that handles one character at
 * a time. ExpectTranslation runs both over the same text and compares the bytes kept and the end
 * mark flag, for fixed, positioned and random blocks.
 */
#include "search/working_copy.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The translation as the copy defines it, one character at a time.
std::string Translated(const std::string& text, bool* endMarkSeen) {
  std::string out;
  for (char c : text) {
    if (c == kEndOfFileMark) {
      *endMarkSeen = true;
      break;
    }
    if (c != '\r') out += c;
  }
  return out;
}

void ExpectTranslation(const std::string& text) {
  bool expectedMark = false, mark = false;
  std::string expected = Translated(text, &expectedMark);
  std::string block = text;
  // The returned length cuts off what the translation left behind in the buffer.
  block.resize(TranslateText(&block[0], block.size(), &mark));
  EXPECT_EQ(block, expected);
  EXPECT_EQ(mark, expectedMark);
}

TEST(TranslateText, CarriageReturnsDroppedWhereverTheyFall) {
  ExpectTranslation("");
  ExpectTranslation("\r");
  ExpectTranslation("\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r");
  ExpectTranslation("* 23 Dec 03:05:33 BINK  Merol: 6b2b3a80 / 6b2b3acb\r\n  RING\r\n\r\n");
  // One carriage return at each place of a 16-byte chunk, and two in one.
  for (size_t at = 0; at < 40; ++at) {
    std::string text(40, 'x');
    text[at] = '\r';
    ExpectTranslation(text);
    if (at + 1 < text.size()) text[at + 1] = '\r';
    ExpectTranslation(text);
  }
}

TEST(TranslateText, DataEndsBeforeTheFirstEndOfFileMark) {
  // The literal is split because "\x1Ac" would read as one hex escape. Of the 9 bytes, "a\nb" is
  // kept.
  ExpectTranslation(std::string("a\r\nb\x1A" "c\r\n\x1A", 9));
  ExpectTranslation(std::string("\x1A\r\n", 3));
  ExpectTranslation(std::string(40, '\r') + '\x1A' + "tail\r\n");
}

TEST(TranslateText, AgreesOnRandomBlocks) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', ' ', '\n', '\r', '\r', '\0', '\x1A'};
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 300, ' ');
    // Every third round may draw the end mark, the last entry; the others run to the end of the
    // text.
    for (char& c : text) c = alphabet[random() % (round % 3 == 0 ? 7 : 6)];
    ExpectTranslation(text);
  }
  // The largest block that one read under /d delivers.
  std::string full(kCopyBlockBytes, 'z');
  for (size_t at = 0; at < full.size(); at += 1 + random() % 60) full[at] = '\r';
  ExpectTranslation(full);
}

}  // namespace
