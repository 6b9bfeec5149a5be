// The meaning of each value of the enumerated flags. Each meaning is chosen
// by a switch over the enumeration, without a default: a value added to an
// enumeration (and to its name table, which the flag reads) is a compile
// error here until it is explained.
#include <cstddef>
#include <string_view>

#include "cmd/manual.h"
#include "db/extended_json.h"
#include "render/selectors.h"

namespace cmd {
namespace {

// Turns each output-related enumeration into the definition list a manual needs. Each of the four
// functions at the end hands one name table to ValuesOf, which walks it by index, casts the index
// to the enumeration and asks the matching Meaning overload for the text. The overloads return
// views of string literals, so nothing they return can dangle; ValuesOf copies the text into the
// list it builds. The link between a name and its meaning is position alone, so table and
// enumeration must keep the same order.
std::string_view Meaning(render::RenderMode mode) {
  switch (mode) {
    case render::RenderMode::Table:
      return "a table drawn in the look that --style selects";
    case render::RenderMode::Csv:
      return "comma-separated values, the column names on the first line";
    case render::RenderMode::Html:
      return "an HTML table element, numeric columns aligned right";
    case render::RenderMode::Markdown:
      return "a Markdown pipe table";
    case render::RenderMode::Json:
      return "one JSON array of row objects: the column names as keys, in column order, each "
             "holding the field's JSON value (not its table text), null where the document has "
             "none";
    case render::RenderMode::JsonLines:
      return "JSON Lines: the same row objects, one compact object a line";
  }
  // Reached only when the argument equals no enumerator, as a cast from an index can produce;
  // without it the function would run off its end, which is undefined behaviour.
  return "";
}

std::string_view Meaning(render::TableStyle style) {
  switch (style) {
    case render::TableStyle::Default:
      return "a frame of ASCII characters: + corners, - and | rules";
    case render::TableStyle::Bold:
      return "a frame of heavy box-drawing lines";
    case render::TableStyle::Double:
      return "a frame of double box-drawing lines";
    case render::TableStyle::Light:
      return "a frame of light box-drawing lines";
    case render::TableStyle::Round:
      return "a frame of light lines with rounded corners";
    case render::TableStyle::ColorBright:
      return "no frame; the header and alternate rows on light backgrounds (colours only when "
             "standard output is a terminal)";
    case render::TableStyle::ColorDark:
      return "no frame; light text on dark backgrounds (colours only when standard output is a "
             "terminal)";
  }
  return "";
}

std::string_view Meaning(render::ListStyle style) {
  switch (style) {
    case render::ListStyle::Default:
      return "* before each item, two more blanks a level";
    case render::ListStyle::Circle:
      return "a filled circle before each item";
    case render::ListStyle::Flower:
      return "a flower-shaped asterisk before each item";
    case render::ListStyle::Square:
      return "a filled square before each item";
    case render::ListStyle::Star:
      return "a filled star before each item";
    case render::ListStyle::Triangle:
      return "a right-pointing triangle before each item";
    case render::ListStyle::Bold:
      return "a tree of heavy box-drawing lines";
    case render::ListStyle::Double:
      return "a tree of double box-drawing lines";
    case render::ListStyle::Light:
      return "a tree of light box-drawing lines";
    case render::ListStyle::Rounded:
      return "a tree of light lines, its first corner rounded";
    case render::ListStyle::Markdown:
      return "a Markdown list: * items, indented two blanks a level";
  }
  return "";
}

std::string_view Meaning(db::ExtendedJsonMode mode) {
  switch (mode) {
    case db::ExtendedJsonMode::Canonical:
      return "every number and date in its type's wrapper ({\"$numberInt\": \"1\"}): read "
             "back, it gives the stored BSON byte for byte";
    // A date in 1969 falls outside the plain range, so it keeps the canonical wrapper, as does an
    // infinite double.
    case db::ExtendedJsonMode::Relaxed:
      return "whole numbers and finite doubles as plain JSON numbers, dates from 1970 to 9999 as "
             "ISO-8601 text; everything else as in canonical";
  }
  return "";
}

// One definition per value of the table, in the table's order: its names,
// and what Meaning says of it.
template <class Enum>
cli::Definitions ValuesOf(const std::vector<std::vector<std::string>>& names) {
  // Meaning is looked up here among the overloads declared above: argument-dependent lookup
  // searches only the enumeration's own namespace, render or db, so an overload for a further
  // enumeration must stand before this template.
  cli::Definitions values;
  for (std::size_t value = 0; value < names.size(); ++value) {
    // Row 0 gets the meaning of the enumerator numbered 0, row 1 that of number 1, so enumerators
    // must count up from 0 without gaps. A surplus row would get an empty meaning; a missing last
    // row would drop its value from the list unnoticed.
    values.push_back({names[value], std::string(Meaning(static_cast<Enum>(value)))});
  }
  return values;
}

}  // namespace

// The enumeration is spelled out because it cannot be deduced from a table of strings.
cli::Definitions RenderModeValues() {
  return ValuesOf<render::RenderMode>(render::RenderModeNames());
}

cli::Definitions TableStyleValues() {
  return ValuesOf<render::TableStyle>(render::TableStyleNames());
}

// Every name table fits the same parameter type, so pairing this enumeration with the table
// styles' names would still compile.
cli::Definitions ListStyleValues() {
  return ValuesOf<render::ListStyle>(render::ListStyleNames());
}

cli::Definitions ExtendedJsonModeValues() {
  return ValuesOf<db::ExtendedJsonMode>(db::ExtendedJsonModeNames());
}

}  // namespace cmd
