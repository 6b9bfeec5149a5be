// Table styles: the seven looks of the box table (frame characters, padding,
// which frame parts are drawn, colours) and the HTML settings of the HTML
// form, plus the start-up decision whether colour sequences are written.
#pragma once

#include <string>
#include <vector>

#include "render/selectors.h"

namespace render {

struct TableStyleSpec {
  // Frame characters, one code point each.
  std::string topLeft, topTee, topRight;
  std::string leftEdge, columnRule, rightEdge;
  std::string leftTee, horizontalRule, cross, rightTee;
  std::string bottomLeft, bottomTee, bottomRight;

  std::string leftPadding = " ";
  std::string rightPadding = " ";

  bool OuterBorder = true;  // top and bottom borders, left and right margins
  bool ColumnRules = true;  // a separator between neighbouring columns
  bool HeaderRule = true;   // the rule line below the header

  // SGR parameters; empty means uncoloured.
  std::vector<int> HeaderColor;
  std::vector<int> RowColor;     // odd data rows, counted from 1
  std::vector<int> AltRowColor;  // even data rows

  bool upperCaseHeader = true;

  std::string htmlClass = "lanscry-table";
  std::string htmlEmptyCell = "&nbsp;";
  bool htmlEscape = true;
  std::string htmlLineBreak = "<br/>";
};

// The record of a style; a value outside the enumeration gives the default one.
const TableStyleSpec& TableStyleSpecFor(TableStyle style);

// The escape sequence that selects an SGR colour ("\x1b[106;30m"); empty for
// an empty colour.
std::string ColorSequence(const std::vector<int>& color);

inline constexpr const char* kResetSequence = "\x1b[0m";

// Whether colour sequences can be written right now: standard output is a
// terminal.
bool ColorOutputFromStdout();

// The colour decision of this run: ColorOutputFromStdout() as it was at the
// first call, which the program makes at start-up. Constant afterwards.
bool ColorOutput();

}  // namespace render
