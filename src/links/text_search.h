// The first place in a block where one of a few texts stands, found in one
// pass over the block for all of them: a pass for each text cost the links
// scan more than all the rest it does, since a DOS log is searched for the
// texts of the tests inside a session all the time a session runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TextSet {
  std::vector<std::string> texts;  // shortest first
  size_t longest = 0;
  bool together = false;  // searched in one pass: 1 to 8 texts of 2 characters or more
};

TextSet MakeTextSet(std::vector<std::string> texts);

struct TextHit {
  size_t at = std::string_view::npos;
  size_t length = 0;  // of the text found
};

// The earliest place at or after `from` where a text of the set stands
// whole; of texts that stand at one place, the shortest.
TextHit FindFirstOf(const TextSet& set, std::string_view block, size_t from);
