// DocumentTable: the documents of a result laid out as a grid of cell texts,
// one column per field and one data row per document, below a header row of
// the field names. Shared by every text form of a table.
//
// Cell texts: a text value as it is, numbers in their shortest form, "true" /
// "false", "<nil>" for null, "[a b]" for lists, "map[k:v ...]" for maps (keys
// in byte order), "-" for a field the document lacks; tabs become four spaces
// and carriage returns are dropped. Line feeds stay: such a cell spans lines.
// For a terminal, every text (field names included) is also made inert
// (inert_text.h) before it is measured. A column may be given a CellForm
// (cell_form.h): its values of the kind the form reads are then written in
// it, the others as above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/spool.h"
#include "base/status.h"
#include "render/cell_form.h"
#include "render/document.h"

namespace render {

struct TableCell {
  std::string_view text;
  std::uint32_t width = 0;  // display width of the widest line
  std::uint32_t lines = 1;  // line feeds plus one
};

class DocumentTable {
 public:
  // An empty table of these columns, to be filled row by row. Past budget
  // bytes of cell text the rows wait in a temporary file, so a table of any
  // number of rows takes about the budget in memory (and a few bytes a row).
  // eastAsian selects the width rule for ambiguous-width code points; inert
  // makes every text safe for a terminal.
  DocumentTable(std::vector<std::string> fields, bool eastAsian, bool inert = false,
                std::size_t budget = kUnlimited);

  // A table of the documents, in their order.
  DocumentTable(const std::vector<Document>& documents, const std::vector<std::string>& fields,
                bool eastAsian, bool inert = false);

  DocumentTable(const DocumentTable&) = delete;
  DocumentTable& operator=(const DocumentTable&) = delete;

  // Writes the values of each column in its form (forms[i] for column i;
  // columns past the end of forms are Stored), from the next row added on.
  // Until then every column is Stored.
  void SetCellForms(std::vector<CellForm> forms);

  // Adds a data row made of the document's fields; the document may go once
  // this returns. Fails only when the row cannot be kept.
  Status AddRow(const Document& document);

  // Shows the data rows in this order (a permutation of 0 .. RowCount()-1)
  // rather than in the order added.
  void SetOrder(std::vector<std::uint32_t> order) { order_ = std::move(order); }

  std::size_t ColumnCount() const { return columns_; }
  std::size_t RowCount() const { return rowLines_.size(); }  // data rows, header excluded

  const TableCell& HeaderCell(std::size_t column) const { return header_[column]; }
  // A cell of the row shown at position row. Its text stays valid until a
  // cell of another row is asked for; a row that cannot be read back shows
  // empty cells and sets Error().
  const TableCell& DataCell(std::size_t row, std::size_t column) const;
  std::size_t HeaderLineCount() const { return headerLines_; }
  // Lines of a data row: the most lines of any of its cells.
  std::size_t DataLineCount(std::size_t row) const { return rowLines_[Stored(row)]; }

  // True when every data cell of the column holds a number (so also when
  // there are no data rows).
  bool IsNumeric(std::size_t column) const { return numeric_[column] != 0; }
  // The largest display width of any line of any cell of the column.
  std::size_t ColumnWidth(std::size_t column) const { return widths_[column]; }
  // Bytes of all cell texts, header included.
  std::uint64_t TextSize() const { return textSize_; }

  bool EastAsian() const { return eastAsian_; }
  const Status& Error() const { return error_; }

  static constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);

 private:
  std::size_t Stored(std::size_t row) const { return order_.empty() ? row : order_[row]; }
  TableCell Measure(std::string_view text) const;
  void AppendValueText(std::string& out, const Document& value, std::size_t column) const;
  void LoadRow(std::size_t stored) const;

  std::size_t columns_;
  std::vector<std::string> fields_;
  std::vector<CellForm> forms_;  // empty: every column Stored
  bool eastAsian_;
  bool inert_;
  std::vector<std::string> headerTexts_;
  std::vector<TableCell> header_;
  std::size_t headerLines_ = 1;
  std::vector<char> numeric_;
  std::vector<std::size_t> widths_;
  std::uint64_t textSize_ = 0;
  // Each row as one record: per cell its width, lines and text size (32
  // bits each) and then the texts.
  Spool rows_;
  std::vector<std::uint64_t> rowStarts_;
  std::vector<std::uint32_t> rowLines_;
  std::vector<std::uint32_t> order_;
  std::string record_;  // the record being built
  // The row last read back, and where its cells point.
  mutable std::size_t loaded_ = static_cast<std::size_t>(-1);
  mutable std::string readBuffer_;
  mutable std::vector<TableCell> loadedCells_;
  mutable Status error_ = Status::Ok();
};

// Appends the cell text of any value (also used for tree list items).
void AppendCellText(std::string& out, const Document& value);

}  // namespace render
