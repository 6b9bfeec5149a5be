// JsonRows: the rows of a table as JSON objects, for scripts: each row the
// values of its document's fields under the column names (AppendJsonRow,
// json_writer.h), written as one JSON array or as JSON Lines. Built row by
// row like DocumentTable, and like it kept in bounded memory (rows past the
// budget wait in a temporary file) and shown in any order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/spool.h"
#include "base/status.h"
#include "render/document.h"
#include "render/json_writer.h"

namespace render {

class JsonRows {
 public:
  // terminal: texts escaped for a terminal as JsonArrayWriter does.
  JsonRows(std::vector<std::string> columns, JsonForm form, bool terminal, std::size_t budget);
  JsonRows(const JsonRows&) = delete;
  JsonRows& operator=(const JsonRows&) = delete;

  // Adds the row of the document's fields; the document may go once this
  // returns. Fails only when the row cannot be kept.
  Status AddRow(const Document& document);

  // Shows the rows in this order (a permutation of 0 .. RowCount()-1).
  void SetOrder(std::vector<std::uint32_t> order) { order_ = std::move(order); }

  std::size_t RowCount() const { return starts_.size(); }

  // Hands the whole text to sink in blocks: in the Array form "[]" for no
  // rows, else "[", each row on lines of its own, "]", with no line feed at
  // the end; in the Lines form one line per row, each ending in a line feed
  // (no text for no rows). Returns the sink's first error, or the spool's.
  Status Write(const std::function<Status(std::string_view block)>& sink) const;

 private:
  std::vector<std::string> columns_;
  JsonForm form_;
  bool terminal_;
  Spool rows_;
  std::vector<std::uint64_t> starts_;  // where each row's text begins in rows_
  std::vector<std::uint32_t> order_;
  std::string row_;  // the row being made
};

}  // namespace render
