/*
 * Builds the seven box table looks once, from lists of thirteen frame characters, and finds them
 * by style value. The two coloured looks start from the ASCII frame but turn off its borders and
 * rules and set colours instead. Colour lists are turned into escape sequences when asked for, and
 * the choice to write them is made once per run from standard output.
 */
#include "render/table_style.h"

#include <unistd.h>

#include <array>

namespace render {
namespace {

struct Frame {
  const char* chars[13];
};

// The characters run from top to bottom: three for the top border, three for a data row, four for
// the header rule, three for the bottom border.
TableStyleSpec Framed(const Frame& f) {
  TableStyleSpec s;
  s.topLeft = f.chars[0], s.topTee = f.chars[1], s.topRight = f.chars[2];
  s.leftEdge = f.chars[3], s.columnRule = f.chars[4], s.rightEdge = f.chars[5];
  s.leftTee = f.chars[6], s.horizontalRule = f.chars[7], s.cross = f.chars[8];
  s.rightTee = f.chars[9];
  s.bottomLeft = f.chars[10], s.bottomTee = f.chars[11], s.bottomRight = f.chars[12];
  return s;
}

const Frame kAscii = {{"+", "+", "+", "|", "|", "|", "+", "-", "+", "+", "+", "+", "+"}};

TableStyleSpec Colored(std::vector<int> header, std::vector<int> row, std::vector<int> altRow) {
  TableStyleSpec s = Framed(kAscii);
  s.OuterBorder = s.ColumnRules = s.HeaderRule = false;
  s.HeaderColor = std::move(header);
  s.RowColor = std::move(row);
  s.AltRowColor = std::move(altRow);
  return s;
}

// Indexed by TableStyle, so the order here must stay that of the enumeration.
std::array<TableStyleSpec, 7> BuildTableStyles() {
  return {
      Framed(kAscii),
      Framed({{"┏", "┳", "┓", "┃", "┃", "┃", "┣", "━", "╋", "┫", "┗", "┻", "┛"}}),
      Framed({{"╔", "╦", "╗", "║", "║", "║", "╠", "═", "╬", "╣", "╚", "╩", "╝"}}),
      Framed({{"┌", "┬", "┐", "│", "│", "│", "├", "─", "┼", "┤", "└", "┴", "┘"}}),
      Framed({{"╭", "┬", "╮", "│", "│", "│", "├", "─", "┼", "┤", "╰", "┴", "╯"}}),
      Colored({106, 30}, {107, 30}, {47, 30}),
      Colored({96, 100}, {97, 40}, {37, 40}),
  };
}

}  // namespace

const TableStyleSpec& TableStyleSpecFor(TableStyle style) {
  static const std::array<TableStyleSpec, 7> styles = BuildTableStyles();
  const auto index = static_cast<unsigned>(style);
  return index < styles.size() ? styles[index] : styles[0];
}

std::string ColorSequence(const std::vector<int>& color) {
  if (color.empty()) return {};
  std::string sequence = "\x1b[";
  for (std::size_t i = 0; i < color.size(); ++i) {
    // Semicolons go between numbers only: {106, 30} gives ESC[106;30m.
    if (i > 0) sequence.push_back(';');
    sequence += std::to_string(color[i]);
  }
  sequence.push_back('m');
  return sequence;
}

bool ColorOutputFromStdout() {
  return isatty(STDOUT_FILENO) == 1;
}

bool ColorOutput() {
  static const bool on = ColorOutputFromStdout();
  return on;
}

}  // namespace render
