// Text blocks: how the reference pages read a description. Lines of a
// paragraph follow one another; an empty line ends a paragraph; a run of
// lines indented by blanks or a tab (commands to type, messages) is a literal
// block, shown as it is.
#pragma once

#include <string_view>
#include <vector>

namespace cli {

struct TextBlock {
  bool literal = false;
  // Whether an empty line comes before the block: a new paragraph rather
  // than the continuation of the one before. False for the first block.
  bool afterEmptyLine = false;
  // The block's lines; a literal block's with its first line's indentation
  // taken off each line that has it.
  std::vector<std::string_view> lines;
};

// The blocks of text in order; empty lines (blank ones included) belong to
// none.
std::vector<TextBlock> TextBlocks(std::string_view text);

// The lines of text, split at line feeds; a final line feed ends the last
// line rather than starting an empty one.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace cli
