// DocumentTable: the documents of a result laid out as a grid of cell texts,
// one column per field and one data row per document, below a header row of
// the field names. Shared by every text form of a table.
//
// Cell texts: a text value as it is, numbers in their shortest form, "true" /
// "false", "<nil>" for null, "[a b]" for lists, "map[k:v ...]" for maps (keys
// in byte order), "-" for a field the document lacks; tabs become four spaces
// and carriage returns are dropped. Line feeds stay: such a cell spans lines.
// For a terminal, every text (field names included) is also made inert
// (inert_text.h) before it is measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/document.h"
#include "render/text_arena.h"

namespace render {

struct TableCell {
  std::string_view text;
  std::uint32_t width = 0;  // display width of the widest line
  std::uint32_t lines = 1;  // line feeds plus one
};

class DocumentTable {
 public:
  // The table refers to the texts of documents where it can, so documents
  // must outlive it; fields are copied. eastAsian selects the width rule for
  // ambiguous-width code points; inert makes every text safe for a terminal.
  DocumentTable(const std::vector<Document>& documents, const std::vector<std::string>& fields,
                bool eastAsian, bool inert = false);

  DocumentTable(const DocumentTable&) = delete;
  DocumentTable& operator=(const DocumentTable&) = delete;

  std::size_t ColumnCount() const { return columns_; }
  std::size_t RowCount() const { return rows_; }  // data rows, header excluded

  const TableCell& HeaderCell(std::size_t column) const { return cells_[column]; }
  const TableCell& DataCell(std::size_t row, std::size_t column) const {
    return cells_[(row + 1) * columns_ + column];
  }
  // Lines of a data row: the most lines of any of its cells.
  std::size_t HeaderLineCount() const { return rowLines_[0]; }
  std::size_t DataLineCount(std::size_t row) const { return rowLines_[row + 1]; }

  // True when every data cell of the column holds a number (so also when
  // there are no data rows).
  bool IsNumeric(std::size_t column) const { return numeric_[column] != 0; }
  // The largest display width of any line of any cell of the column.
  std::size_t ColumnWidth(std::size_t column) const { return widths_[column]; }

  bool EastAsian() const { return eastAsian_; }

 private:
  TableCell Cell(std::string_view text);
  TableCell TextCell(std::string_view text);
  TableCell ValueCell(const Document& value);
  void Add(std::size_t row, std::size_t column, const TableCell& cell);

  std::size_t columns_;
  std::size_t rows_;
  bool eastAsian_;
  bool inert_;
  TextArena arena_;      // texts made for the table; cells point into it
  std::string scratch_;  // where a made text is built before it is stored
  std::vector<TableCell> cells_;
  std::vector<std::uint32_t> rowLines_;
  std::vector<char> numeric_;
  std::vector<std::size_t> widths_;
};

// Appends the cell text of any value (also used for tree list items).
void AppendCellText(std::string& out, const Document& value);

}  // namespace render
