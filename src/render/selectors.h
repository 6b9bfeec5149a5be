// Output selectors: the render mode of a document table, the look of a box
// table and the look of a tree list, each with its table of names.
//
// The first name of a value is its text form; every name is lower case and
// belongs to one value only.
#pragma once

#include <string>
#include <vector>

namespace render {

// Json and JsonLines give each row as an object of its fields' values
// rather than a grid of texts.
enum class RenderMode : unsigned {
  Table = 0,
  Csv = 1,
  Html = 2,
  Markdown = 3,
  Json = 4,
  JsonLines = 5,
};

// Whether the mode writes rows as JSON values (JsonRows) rather than as a
// grid of cell texts (DocumentTable).
inline bool IsJsonMode(RenderMode mode) {
  return mode == RenderMode::Json || mode == RenderMode::JsonLines;
}

enum class TableStyle : unsigned {
  Default = 0,
  Bold = 1,
  Double = 2,
  Light = 3,
  Round = 4,
  ColorBright = 5,
  ColorDark = 6,
};

enum class ListStyle : unsigned {
  Default = 0,
  Circle = 1,
  Flower = 2,
  Square = 3,
  Star = 4,
  Triangle = 5,
  Bold = 6,
  Double = 7,
  Light = 8,
  Rounded = 9,
  Markdown = 10,
};

// Names of each value, indexed by the value; the first name is the text form.
using NameTable = std::vector<std::vector<std::string>>;

const NameTable& RenderModeNames();
const NameTable& TableStyleNames();
const NameTable& ListStyleNames();

}  // namespace render
