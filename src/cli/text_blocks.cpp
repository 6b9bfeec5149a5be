/*
 * Splits a description into lines and groups them into paragraphs and literal blocks. The lines
 * are views into the caller's text, not copies, so that text must outlive the blocks.
 */
#include "cli/text_blocks.h"

#include "cli/text.h"

namespace cli {
namespace {

bool Empty(std::string_view line) {
  return Trim(line).empty();
}

bool Indented(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

std::string_view LeadingBlanks(std::string_view line) {
  return line.substr(0, line.find_first_not_of(" \t"));
}

// Takes the first line's indentation off every line that starts with it, so
// that the block keeps its inner indentation.
void Unindent(std::vector<std::string_view>& lines) {
  const std::string_view indentation = LeadingBlanks(lines.front());
  for (std::string_view& line : lines) {
    // After a first line indented by four blanks, a line indented by two does not match and keeps
    // both.
    if (line.starts_with(indentation)) line.remove_prefix(indentation.size());
  }
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // "a\n" leaves nothing after the prefix is removed and gives one line; "a\n\n" gives "a" and
    // an empty line.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<TextBlock> TextBlocks(std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  std::vector<TextBlock> blocks;
  size_t i = 0;
  while (i < lines.size()) {
    if (Empty(lines[i])) {
      ++i;
      continue;
    }
    TextBlock block;
    block.literal = Indented(lines[i]);
    // Once a block exists, i is at least 1, so lines[i - 1] is valid.
    block.afterEmptyLine = !blocks.empty() && Empty(lines[i - 1]);
    // The first line always passes this test, so i advances and the block has the front line
    // Unindent needs.
    while (i < lines.size() && !Empty(lines[i]) && Indented(lines[i]) == block.literal) {
      block.lines.push_back(lines[i++]);
    }
    if (block.literal) Unindent(block.lines);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace cli
