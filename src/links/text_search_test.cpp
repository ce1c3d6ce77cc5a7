/*
 * Holds each search against a simpler one that must agree with it: FindFirstOf against
 * std::string's find, NextMarkedText against FindFirstOf, and NextMark against a find of one
 * character. The blocks are put together at random from pieces of the texts, so that whole texts
 * and near misses both turn up. The generators have fixed seeds, so a failing block comes up again
 * on the next run.
 */
#include "links/text_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each text searched for by itself, the plain way.
TextHit Plainly(const std::vector<std::string>& texts, std::string_view block, size_t from) {
  // Starts at npos, which is greater than any real place, so the first text found replaces it. At
  // an equal place the shorter text wins, the rule FindFirstOf keeps by trying the shortest first.
  TextHit first;
  for (const std::string& text : texts) {
    size_t at = from > block.size() ? std::string_view::npos : block.find(text, from);
    if (at < first.at || (at == first.at && at != std::string_view::npos && text.size() < first.length))
      first = {at, text.size()};
  }
  return first;
}

}  // namespace

TEST(FindFirstOf, AsEachTextSearchedAlone) {
  const std::vector<std::vector<std::string>> sets = {
      {" BINK Ring\n", " BINK Dialing ", "  RING\n", "  Calling ", " Merol: "},
      {" Merol: ", " Merol: 1"},  // one a prefix of the other: the shorter wins
      {"ab"},
      {"a", "bc"},                                             // a text of one character: text by text
      {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9"},  // too many for one pass
  };
  // Pieces join into whole texts: " BINK" and " Ring\n" make one, and so do " ", " RING" and "\n".
  const std::vector<std::string> parts = {
      " BINK", " Ring\n", " Dialing ", "  RING\n", " RING", "  Calling ", " Merol: ", " Merol: 1",
      "a",     "b",       "c",         "x",        "1",     "9",          "\n",       " "};
  std::mt19937 dice(11);
  for (const std::vector<std::string>& texts : sets) {
    TextSet set = MakeTextSet(texts);
    for (int round = 0; round < 3000; ++round) {
      std::string block;
      for (size_t n = dice() % 40; n > 0; --n) block += parts[dice() % parts.size()];
      // The last two places, the block's end and one past it, leave nothing to search and must
      // give npos rather than read outside the block.
      for (size_t from : {size_t{0}, block.size() / 3, block.size(), block.size() + 1}) {
        TextHit got = FindFirstOf(set, block, from), want = Plainly(texts, block, from);
        ASSERT_EQ(got.at, want.at) << block << " from " << from;
        if (want.at != std::string_view::npos) {
          ASSERT_EQ(got.length, want.length) << block << " from " << from;
        }
      }
    }
  }
}

TEST(FindFirstOf, NothingToFind) {
  EXPECT_EQ(FindFirstOf(MakeTextSet({}), "anything", 0).at, std::string_view::npos);
  EXPECT_EQ(FindFirstOf(MakeTextSet({" Merol: "}), "", 0).at, std::string_view::npos);
  // Each place matches the text's first and last character, a space, but none matches what lies
  // between.
  EXPECT_EQ(FindFirstOf(MakeTextSet({" Merol: "}), std::string(5000, ' '), 0).at, std::string_view::npos);
  // The text ends with the block's last byte: 4999 + 8 = 5007, the block's size.
  std::string block = std::string(4999, '.') + " Merol: ";
  EXPECT_EQ(FindFirstOf(MakeTextSet({" Merol: ", "  RING\n"}), block, 0).at, 4999u);
}

// The marks serve a scan that asks again and again from later places; the
// inner characters chosen by a sample change where the test looks, never
// what is found.
TEST(NextMarkedText, AsFindFirstOfFromEveryPlace) {
  const std::vector<std::string> texts = {" BINK Ring\n", " BINK Dialing ", "  RING\n", "  Calling ",
                                          " Merol: "};
  const std::vector<std::string> parts = {" BINK",      " Ring\n",  " Dialing ", "  RING\n", " RING",
                                          "  Calling ", " Merol: ", "g",         "D",        "R",
                                          "\n",         " ",        "x"};
  std::mt19937 dice(12);
  for (int round = 0; round < 300; ++round) {
    std::string block;
    for (size_t n = dice() % 200; n > 0; --n) block += parts[dice() % parts.size()];
    // Without a sample the second character is tested, for "  RING\n" a space; with one it may be
    // a rarer letter. An empty sample leaves the second character chosen.
    TextSet plain = MakeTextSet(texts), sampled = MakeTextSet(texts, block.substr(0, block.size() / 2));
    TextMarks marks;
    // The marks keep only a view of the block, so it must stay unchanged while they are asked.
    MarkTexts(sampled, block, marks);
    // Goes one past the end: for a block of 63 characters there is one word of bits, and place 64
    // already lies beyond it.
    for (size_t from = 0; from <= block.size() + 1; ++from) {
      TextHit got = NextMarkedText(sampled, marks, from), want = FindFirstOf(plain, block, from);
      ASSERT_EQ(got.at, want.at) << block << " from " << from;
      ASSERT_EQ(got.length, want.length) << block << " from " << from;
    }
  }
}

TEST(NextMarkedText, SetsTheVectorTestCannotTake) {
  // A text of one character, or no text, leaves the block unmarked, and NextMarkedText falls back
  // on FindFirstOf. For the first set that finds "bc" at 2 from place 0, and "a" at 5 from place
  // 3.
  for (const std::vector<std::string>& texts : std::vector<std::vector<std::string>>{{"a", "bc"}, {}}) {
    TextSet set = MakeTextSet(texts);
    TextMarks marks;
    MarkTexts(set, "xxbcxa", marks);
    EXPECT_EQ(NextMarkedText(set, marks, 0).at, FindFirstOf(set, "xxbcxa", 0).at);
    EXPECT_EQ(NextMarkedText(set, marks, 3).at, FindFirstOf(set, "xxbcxa", 3).at);
  }
}

TEST(NextMark, AsThePlaceFoundFromEveryPlace) {
  std::mt19937 dice(13);
  for (int round = 0; round < 200; ++round) {
    std::string block;
    for (size_t n = dice() % 300; n > 0; --n) block += "/a2\n"[dice() % 4];
    // One word more than the full ones, so even an empty block has a word to look in. Place 70 is
    // bit 6 of word 1.
    std::vector<uint64_t> bits(block.size() / 64 + 1, 0);
    for (size_t at = 0; at < block.size(); ++at)
      if (block[at] == '/') bits[at / 64] |= uint64_t{1} << (at % 64);
    for (size_t from = 0; from <= block.size() + 1; ++from)
      ASSERT_EQ(NextMark(bits, from), from > block.size() ? std::string::npos : block.find('/', from))
          << block << " from " << from;
  }
}
