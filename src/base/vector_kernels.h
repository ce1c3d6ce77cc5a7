// The loops that pass over every byte of a log, in one place: each in a
// plain form and, where the processor has them, in forms that test 16 or 32
// bytes at a time, which give exactly the plain form's results. Which form
// runs is chosen once, at start-up, by what the processor has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class KernelPath { kScalar, kSse2, kAvx2 };

bool ProcessorHas(KernelPath path);
KernelPath CurrentKernelPath();
// For tests only: every kernel runs on that path from now on. Refused
// (false, nothing changed) when the processor does not have it.
bool ForceKernelPath(KernelPath path);

// Offset of the first occurrence of text in data; npos when there is none.
// The empty text occurs at 0.
size_t FindText(const char* data, size_t size, std::string_view text);

// Line pieces in a text that begins at a piece start: a line of n
// characters, its newline included (a last line may have none), is read in
// (n + kLinePieceChars - 1) / kLinePieceChars pieces.
uint64_t CountLinePieces(std::string_view text);

// The newlines in text: a binkd log's lines are counted whole, however long.
uint64_t CountLineEnds(std::string_view text);

// Drops every carriage return from data, in place; returns the new size.
size_t DropCarriageReturns(char* data, size_t size);

// A few texts tested together by three of their characters: the first, an
// inner one and the last.
constexpr size_t kTestedTextsMax = 8;
struct TestedText {
  size_t innerAt = 0, lastAt = 0;  // lastAt is the text's size less one
  char first = 0, inner = 0, last = 0;
};
struct TestedTexts {
  size_t count = 0;
  TestedText texts[kTestedTextsMax];
};
// At most kTestedTextsMax texts of two characters or more.
TestedTexts TestedTextsOf(const std::vector<std::string>& texts, const std::vector<size_t>& innerAt);

// Sets bit `at` of bits (block.size() / 64 + 1 words) for each place where
// a text fits in the block and its three characters stand; bits already set
// stay set.
void MarkTextCandidates(const TestedTexts& tested, std::string_view block, std::vector<uint64_t>& bits);

// Writes the places of two characters, one bit a place: bit `at` of bitsA
// for each place of a, of bitsB for each of b. Each holds block.size() / 64
// + 1 words, and every word is written.
void MarkTwoCharacters(std::string_view block, char a, char b, std::vector<uint64_t>& bitsA,
                       std::vector<uint64_t>& bitsB);

// Sets bit `at` of bits (block.size() / 64 + 1 words) for each slash with a
// digit either side: every FidoNet address has one, and few other places of
// a log do.
void MarkAddressSlashes(std::string_view block, std::vector<uint64_t>& bits);
