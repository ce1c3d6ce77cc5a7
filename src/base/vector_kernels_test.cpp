#include "base/vector_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/text.h"

namespace {

using namespace std::string_literals;

const char* PathName(KernelPath path) {
  switch (path) {
    case KernelPath::kScalar:
      return "scalar";
    case KernelPath::kSse2:
      return "SSE2";
    case KernelPath::kAvx2:
      return "AVX2";
  }
  return "?";
}

// Runs the check once on each path this processor has, then goes back to
// the path start-up chose.
template <typename Check>
void OnEveryPath(Check check) {
  const KernelPath chosen = CurrentKernelPath();
  for (KernelPath path : {KernelPath::kScalar, KernelPath::kSse2, KernelPath::kAvx2}) {
    if (!ForceKernelPath(path)) continue;
    SCOPED_TRACE(PathName(path));
    check();
  }
  ForceKernelPath(chosen);
}

// The kernels' plain meaning, written as plainly as it can be.

size_t PlainFind(const std::string& data, const std::string& text) { return data.find(text); }

uint64_t PlainPieces(const std::string& text) {
  uint64_t pieces = 0;
  for (size_t at = 0; at < text.size(); ++pieces) {
    size_t newline = text.find('\n', at);
    size_t lineEnd = newline == std::string::npos ? text.size() : newline + 1;
    at += std::min(kLinePieceChars, lineEnd - at);
  }
  return pieces;
}

uint64_t PlainLineEnds(const std::string& text) {
  return static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string PlainDropped(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::vector<uint64_t> PlainCandidates(const std::vector<std::string>& texts, const std::vector<size_t>& inner,
                                      const std::string& block) {
  std::vector<uint64_t> bits(block.size() / 64 + 1, 0);
  for (size_t at = 0; at < block.size(); ++at)
    for (size_t k = 0; k < texts.size(); ++k) {
      const std::string& t = texts[k];
      if (at + t.size() <= block.size() && block[at] == t[0] && block[at + inner[k]] == t[inner[k]] &&
          block[at + t.size() - 1] == t.back())
        bits[at / 64] |= uint64_t{1} << (at % 64);
    }
  return bits;
}

std::vector<uint64_t> PlainCharacters(const std::string& block, char c) {
  std::vector<uint64_t> bits(block.size() / 64 + 1, 0);
  for (size_t at = 0; at < block.size(); ++at)
    if (block[at] == c) bits[at / 64] |= uint64_t{1} << (at % 64);
  return bits;
}

std::vector<uint64_t> PlainSlashes(const std::string& block) {
  std::vector<uint64_t> bits(block.size() / 64 + 1, 0);
  for (size_t at = 1; at + 1 < block.size(); ++at)
    if (block[at] == '/' && IsDigit(block[at - 1]) && IsDigit(block[at + 1]))
      bits[at / 64] |= uint64_t{1} << (at % 64);
  return bits;
}

// Each kernel works on its own copy of the block, in a heap block of
// exactly its size, so that the address sanitizer sees a read past its end.
struct ExactCopy {
  explicit ExactCopy(const std::string& text) : data(new char[text.size()]), size(text.size()) {
    std::memcpy(data.get(), text.data(), size);
  }
  std::string_view View() const { return {data.get(), size}; }
  std::unique_ptr<char[]> data;
  size_t size;
};

size_t Found(const std::string& block, const std::string& text) {
  ExactCopy copy(block);
  return FindText(copy.data.get(), copy.size, text);
}

uint64_t Pieces(const std::string& block) { return CountLinePieces(ExactCopy(block).View()); }

uint64_t LineEnds(const std::string& block) { return CountLineEnds(ExactCopy(block).View()); }

std::string Dropped(const std::string& block) {
  ExactCopy copy(block);
  return std::string(copy.data.get(), DropCarriageReturns(copy.data.get(), copy.size));
}

std::vector<uint64_t> Candidates(const TestedTexts& tested, const std::string& block) {
  std::vector<uint64_t> bits(block.size() / 64 + 1, 0);
  MarkTextCandidates(tested, ExactCopy(block).View(), bits);
  return bits;
}

// Into bitmaps of ones, so that a word left unwritten shows.
std::vector<uint64_t> Characters(const std::string& block, char c) {
  std::vector<uint64_t> bits(block.size() / 64 + 1, ~uint64_t{0}), other(bits);
  MarkTwoCharacters(ExactCopy(block).View(), c, '\n', bits, other);
  EXPECT_EQ(other, PlainCharacters(block, '\n'));
  return bits;
}

std::vector<uint64_t> Slashes(const std::string& block) {
  std::vector<uint64_t> bits(block.size() / 64 + 1, 0);
  MarkAddressSlashes(ExactCopy(block).View(), bits);
  return bits;
}

// Sizes around the vector widths, the 64 bytes of a newline mask and the
// longest line piece.
std::vector<size_t> EdgeSizes() {
  std::vector<size_t> sizes;
  for (size_t size = 0; size <= 70; ++size) sizes.push_back(size);
  for (size_t size :
       {95, 96, 97, 127, 128, 129, 191, 192, 193, 253, 254, 255, 256, 257, 508, 509, 4095, 4096, 4097})
    sizes.push_back(size);
  return sizes;
}

// Blocks of the edge sizes and of many kinds: lines, CRLF lines, CR CR LF,
// lone carriage returns, NULs, end-of-file marks, bytes from 0x80, all of
// one character, addresses.
std::vector<std::string> EdgeBlocks() {
  const std::vector<std::string> fillers = {
      "x",
      "\r",
      "\n",
      "\r\n",
      "\r\r\n",
      "ab\rcd",
      "\0\x1A\r\n"s,
      "\x80\xff\r\xfe\n",
      "* 23 Dec 03:05:33 BINK  Merol: 6b2b3a80 / 6b2b3acb\r\n",
      "2:250/1 1/2 /3 4/ 12:34/56\n",
      std::string(300, 'y') + "\r\n",
  };
  std::vector<std::string> blocks;
  for (size_t size : EdgeSizes())
    for (const std::string& filler : fillers) {
      std::string block;
      while (block.size() < size) block += filler;
      block.resize(size);
      blocks.push_back(block);
    }
  std::mt19937 random(11);
  const std::string alphabet = "a \n\r\r\0\x1A\x80\xff/0123456789:"s;
  for (int round = 0; round < 600; ++round) {
    std::string block(random() % 300, ' ');
    for (char& c : block) c = alphabet[random() % alphabet.size()];
    blocks.push_back(block);
  }
  return blocks;
}

const std::vector<std::string> kBlocks = EdgeBlocks();

const std::vector<std::string> kTexts = {"a",
                                         "\r",
                                         "ab",
                                         "2:250/1",
                                         "  RING\n",
                                         " BINK Dialing ",
                                         "Merol: 6b2b3a80",
                                         "\x80\0\xff"s,
                                         "a text longer than the widest vector test of the search"};

TEST(FindText, FindsTheFirstOccurrenceAtEveryOffset) {
  OnEveryPath([] {
    for (const std::string& text : kTexts) {
      // Planted at each place of a block of each edge size, with a copy of
      // its first, second and last character but not the rest before it.
      std::string nearMiss = text;
      if (nearMiss.size() >= 4) nearMiss[nearMiss.size() / 2 + 1] ^= 1;
      for (size_t size : EdgeSizes()) {
        if (size > 300) continue;
        for (size_t at = 0; at + text.size() <= size; ++at) {
          std::string block(size, '.');
          block.replace(at, text.size(), text);
          if (at >= nearMiss.size()) block.replace(0, nearMiss.size(), nearMiss);
          ASSERT_EQ(Found(block, text), PlainFind(block, text))
              << "text [" << text << "] size " << size << " at " << at;
        }
        std::string without(size, '.');
        EXPECT_EQ(Found(without, text), std::string::npos);
      }
    }
  });
}

TEST(FindText, AgreesOnEdgeBlocks) {
  OnEveryPath([] {
    for (const std::string& block : kBlocks) {
      for (const std::string& text : kTexts) ASSERT_EQ(Found(block, text), PlainFind(block, text)) << text;
      for (const std::string& text : {""s, "\r\n"s, "\r\r\n"s, "\n\r"s, "0/1"s, "\x1A"s, "\0"s})
        ASSERT_EQ(Found(block, text), PlainFind(block, text));
    }
  });
}

TEST(CountLinePieces, AgreesOnEdgeBlocks) {
  OnEveryPath([] {
    for (const std::string& block : kBlocks) ASSERT_EQ(Pieces(block), PlainPieces(block)) << block;
    // A newline at each place of a stretch of 64, lines of a piece and
    // around it, and a long line ending anywhere in the next stretch.
    for (size_t at = 0; at < 200; ++at) {
      std::string block(200, 'z');
      block[at] = '\n';
      ASSERT_EQ(Pieces(block), PlainPieces(block)) << at;
    }
    for (size_t length : {253, 254, 255, 508, 509, 700}) {
      for (size_t tail = 0; tail < 70; ++tail) {
        std::string block = std::string(length - 1, 'l') + '\n' + std::string(tail, 't') + "\n\n";
        ASSERT_EQ(Pieces(block), PlainPieces(block)) << length << " " << tail;
        block.resize(length + tail);  // a last line without its newline
        ASSERT_EQ(Pieces(block), PlainPieces(block)) << length << " " << tail;
      }
    }
  });
}

TEST(CountLineEnds, AgreesOnEdgeBlocks) {
  OnEveryPath([] {
    for (const std::string& block : kBlocks) ASSERT_EQ(LineEnds(block), PlainLineEnds(block)) << block;
    // Every place of the first vectors and of the tail after them.
    for (size_t size : {31, 32, 33, 47, 48, 49, 64, 65}) {
      for (size_t at = 0; at < size; ++at) {
        std::string block(size, 'n');
        block[at] = '\n';
        ASSERT_EQ(LineEnds(block), 1u) << size << " " << at;
      }
      ASSERT_EQ(LineEnds(std::string(size, '\n')), size);
    }
  });
}

TEST(DropCarriageReturns, AgreesOnEdgeBlocks) {
  OnEveryPath([] {
    for (const std::string& block : kBlocks) ASSERT_EQ(Dropped(block), PlainDropped(block));
    // One, two or three carriage returns at every places of the first
    // vectors, one of the last pair also in the next vector.
    auto expectDropped = [](const std::string& block) { ASSERT_EQ(Dropped(block), PlainDropped(block)); };
    for (size_t first = 0; first < 70; ++first)
      for (size_t second = first; second < 70; ++second) {
        std::string block(70, 'x');
        block[first] = block[second] = '\r';
        expectDropped(block);
      }
    for (size_t first = 0; first < 40; ++first)
      for (size_t second = first + 1; second < 40; ++second)
        for (size_t third = second + 1; third < 40; ++third) {
          std::string block = std::string(40, 'x') + "\r\ntail\r\n";
          block[first] = block[second] = block[third] = '\r';
          expectDropped(block);
        }
  });
}

TEST(MarkTextCandidates, AgreesOnEdgeBlocks) {
  const std::vector<std::vector<std::string>> sets = {
      {"ab"},
      {"2:", "/1", "a\r"},
      {" BINK Ring\n", " BINK Dialing ", "  RING\n", "  Calling ", " Merol: "},
      {"xx", "x\rx", "\r\n", "\n\r\n", "0/0", "\x80\xff", "\0\x1A"s, "a longer text than a vector is wide"},
  };
  OnEveryPath([&] {
    for (const std::vector<std::string>& texts : sets) {
      for (size_t pick : {1, 2}) {
        std::vector<size_t> inner;
        for (const std::string& text : texts) inner.push_back(std::min(pick, text.size() - 1));
        const TestedTexts tested = TestedTextsOf(texts, inner);
        for (const std::string& block : kBlocks) {
          ASSERT_EQ(Candidates(tested, block), PlainCandidates(texts, inner, block))
              << texts[0] << " in [" << block << "]";
        }
        // Each text planted at every place of a block of 100.
        for (const std::string& text : texts)
          for (size_t at = 0; at + text.size() <= 100; ++at) {
            std::string block(100, '.');
            block.replace(at, text.size(), text);
            ASSERT_EQ(Candidates(tested, block), PlainCandidates(texts, inner, block))
                << text << " at " << at;
          }
      }
    }
  });
}

TEST(MarkTwoCharacters, AgreesOnEdgeBlocks) {
  OnEveryPath([] {
    for (const std::string& block : kBlocks)
      for (char c : {'\n', '\r', '\0', '\x80', '/', 'x'})
        ASSERT_EQ(Characters(block, c), PlainCharacters(block, c));
    // At every place of two words and the tail after them, beside a newline.
    for (size_t size : {63, 64, 65, 127, 128, 129, 150}) {
      for (size_t at = 0; at < size; ++at) {
        std::string block(size, 'n');
        block[at] = ']';
        block[(at * 7 + 3) % size] = '\n';
        ASSERT_EQ(Characters(block, ']'), PlainCharacters(block, ']')) << size << " " << at;
      }
    }
  });
}

TEST(MarkAddressSlashes, AgreesOnEdgeBlocks) {
  OnEveryPath([] {
    for (const std::string& block : kBlocks) {
      ASSERT_EQ(Slashes(block), PlainSlashes(block)) << block;
    }
    // An address slash at every place, and slashes that miss a digit.
    for (size_t at = 0; at < 100; ++at)
      for (const std::string& text : {"1/2"s, "9/0"s, "a/1"s, "1/:"s, "//1"s, "0/"s}) {
        std::string block(100, '0');
        for (size_t k = 0; k < block.size(); k += 3) block[k] = '-';
        block.replace(at, std::min(text.size(), block.size() - at), text.substr(0, block.size() - at));
        ASSERT_EQ(Slashes(block), PlainSlashes(block)) << text << " at " << at;
      }
  });
}

TEST(KernelPath, StartUpChoosesTheBestThisProcessorHas) {
  const KernelPath chosen = CurrentKernelPath();
  EXPECT_TRUE(ProcessorHas(KernelPath::kScalar));
  EXPECT_TRUE(ProcessorHas(chosen));
  if (chosen != KernelPath::kAvx2) {
    EXPECT_FALSE(ProcessorHas(KernelPath::kAvx2));
  }
  if (chosen == KernelPath::kScalar) {
    EXPECT_FALSE(ProcessorHas(KernelPath::kSse2));
  }
#if defined(__x86_64__)
  EXPECT_NE(chosen, KernelPath::kScalar);  // every x86-64 processor has SSE2
#endif
}

}  // namespace
