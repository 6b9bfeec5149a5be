#include "render/document_table.h"

#include <algorithm>
#include <cstring>

#include "render/inert_text.h"
#include "render/number_format.h"
#include "render/width.h"

namespace render {
namespace {

constexpr std::string_view kMissing = "-";

bool NeedsCleaning(std::string_view text, bool inert) {
  for (const char c : text) {
    if (c == '\t' || c == '\r') return true;
  }
  return inert && NeedsInerting(text);
}

void AppendPiece(std::string& out, std::string_view piece, bool inert) {
  if (inert) {
    AppendInert(out, piece);
  } else {
    out.append(piece);
  }
}

// Tabs become four spaces and carriage returns go: a cell never moves the
// cursor other than by its width, apart from its line feeds. For a terminal
// the rest is made inert too.
void AppendCleaned(std::string& out, std::string_view text, bool inert) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\t' && c != '\r') continue;
    AppendPiece(out, text.substr(start, i - start), inert);
    if (c == '\t') out.append("    ");
    start = i + 1;
  }
  AppendPiece(out, text.substr(start), inert);
}

void AppendNested(std::string& out, const Document& value, bool inert);

void AppendList(std::string& out, const Document& list, bool inert) {
  out.push_back('[');
  bool first = true;
  for (const auto& element : list) {
    if (!first) out.push_back(' ');
    first = false;
    AppendNested(out, element, inert);
  }
  out.push_back(']');
}

void AppendMap(std::string& out, const Document& map, bool inert) {
  out.append("map[");
  bool first = true;
  for (const auto& [key, element] : map.items()) {
    if (!first) out.push_back(' ');
    first = false;
    AppendCleaned(out, key, inert);
    out.push_back(':');
    AppendNested(out, element, inert);
  }
  out.push_back(']');
}

void AppendNested(std::string& out, const Document& value, bool inert) {
  switch (value.type()) {
    case Document::value_t::string:
      AppendCleaned(out, value.get_ref<const std::string&>(), inert);
      break;
    case Document::value_t::number_float:
    case Document::value_t::number_integer:
    case Document::value_t::number_unsigned:
      AppendCellNumber(out, value.get<double>());
      break;
    case Document::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      break;
    case Document::value_t::array:
      AppendList(out, value, inert);
      break;
    case Document::value_t::object:
      AppendMap(out, value, inert);
      break;
    case Document::value_t::binary: {
      out.push_back('[');
      bool first = true;
      for (const auto byte : value.get_binary()) {
        if (!first) out.push_back(' ');
        first = false;
        out.append(std::to_string(byte));
      }
      out.push_back(']');
      break;
    }
    case Document::value_t::null:
    case Document::value_t::discarded:
      out.append("<nil>");
      break;
  }
}

}  // namespace

void AppendCellText(std::string& out, const Document& value) {
  AppendNested(out, value, false);
}

DocumentTable::DocumentTable(const std::vector<Document>& documents,
                             const std::vector<std::string>& fields, bool eastAsian, bool inert)
    : columns_(fields.size()),
      rows_(fields.empty() ? 0 : documents.size()),
      eastAsian_(eastAsian),
      inert_(inert),
      rowLines_(rows_ + 1, 1),
      numeric_(columns_, 1),
      widths_(columns_, 0) {
  cells_.reserve((rows_ + 1) * columns_);
  for (std::size_t column = 0; column < columns_; ++column) {
    // Field names are copied: callers often pass a temporary list.
    scratch_.clear();
    AppendCleaned(scratch_, fields[column], inert_);
    Add(0, column, Cell(arena_.Store(scratch_)));
  }
  const TableCell missing = Cell(kMissing);
  for (std::size_t row = 0; row < rows_; ++row) {
    const Document& document = documents[row];
    for (std::size_t column = 0; column < columns_; ++column) {
      const auto found = document.is_object() ? document.find(fields[column]) : document.end();
      if (found == document.end()) {
        numeric_[column] = 0;
        Add(row + 1, column, missing);
        continue;
      }
      if (!found->is_number()) numeric_[column] = 0;
      Add(row + 1, column, ValueCell(*found));
    }
  }
}

TableCell DocumentTable::Cell(std::string_view text) {
  const TextExtent extent = MeasureLines(text, eastAsian_);
  return {text, static_cast<std::uint32_t>(extent.width), static_cast<std::uint32_t>(extent.lines)};
}

// A text the caller keeps alive is used in place unless it needs cleaning.
TableCell DocumentTable::TextCell(std::string_view text) {
  if (!NeedsCleaning(text, inert_)) return Cell(text);
  scratch_.clear();
  AppendCleaned(scratch_, text, inert_);
  return Cell(arena_.Store(scratch_));
}

TableCell DocumentTable::ValueCell(const Document& value) {
  if (value.is_string()) return TextCell(value.get_ref<const std::string&>());
  scratch_.clear();
  AppendNested(scratch_, value, inert_);
  return Cell(arena_.Store(scratch_));
}

void DocumentTable::Add(std::size_t row, std::size_t column, const TableCell& cell) {
  cells_.push_back(cell);
  widths_[column] = std::max<std::size_t>(widths_[column], cell.width);
  rowLines_[row] = std::max(rowLines_[row], cell.lines);
}

}  // namespace render
