// The first place in a block where one of a few texts stands, found in one
// pass over the block for all of them: a DOS log is searched for the texts
// of the tests inside a session all the time a session runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextSet {
  std::vector<std::string> texts;  // shortest first
  // Where the character that is tested with the first and the last stands in
  // each text: the one rarest in a sample of the log, so that few places
  // pass the test only to fail the full comparison.
  std::vector<size_t> inner;
  bool together = false;  // searched in one pass: 1 to 8 texts of 2 characters or more
};

// The inner characters are chosen by how often each occurs in the sample;
// without one, each text's second character is.
TextSet MakeTextSet(std::vector<std::string> texts, std::string_view sample = {});

struct TextHit {
  size_t at = std::string_view::npos;
  size_t length = 0;  // of the text found
};

// The earliest place at or after `from` where a text of the set stands
// whole; of texts that stand at one place, the shortest.
TextHit FindFirstOf(const TextSet& set, std::string_view block, size_t from);

// The places of a block where a text of the set may stand, one bit each,
// tested for the whole block in one pass: the scan asks for the next text
// again and again.
struct TextMarks {
  std::string_view block;
  std::vector<uint64_t> bits;
  bool marked = false;  // where the set cannot be tested so, each search goes through the block
};

void MarkTexts(const TextSet& set, std::string_view block, TextMarks& marks);
// As FindFirstOf in the marked block.
TextHit NextMarkedText(const TextSet& set, const TextMarks& marks, size_t from);

// Places in a block, one bit each: the first marked place at or after
// `from`; npos when there is none.
size_t NextMark(const std::vector<uint64_t>& bits, size_t from);
