/*
 * Each row is turned into JSON text as it is added and kept in a spool with its start noted;
 * writing reads the rows back in shown order and adds only what goes around them.
 */
#include "render/json_rows.h"

#include <utility>

namespace render {

JsonRows::JsonRows(std::vector<std::string> columns, JsonForm form, bool terminal,
                   std::size_t budget)
    : columns_(std::move(columns)), form_(form), terminal_(terminal), rows_(budget) {}

Status JsonRows::AddRow(const Document& document) {
  row_.clear();
  AppendJsonRow(row_, columns_, document, form_, terminal_);
  Result<std::uint64_t> start = rows_.Append(row_);
  if (!start.ok()) return start.status();
  starts_.push_back(start.value());
  return Status::Ok();
}

Status JsonRows::Write(const std::function<Status(std::string_view block)>& sink) const {
  const bool array = form_ == JsonForm::Array;
  if (array && starts_.empty()) return sink("[]");
  std::string block;
  std::string buffer;
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    const std::size_t row = order_.empty() ? i : order_[i];
    const std::uint64_t end = row + 1 < starts_.size() ? starts_[row + 1] : rows_.Size();
    Result<std::string_view> text =
        rows_.Read(starts_[row], static_cast<std::size_t>(end - starts_[row]), buffer);
    if (!text.ok()) return text.status();
    // Chosen by the shown position i, not by row, so the bracket comes first even when order_
    // starts with a later row.
    if (array) block.append(i == 0 ? "[\n  " : ",\n  ");
    block.append(text.value());
    if (!array) block.push_back('\n');
    if (block.size() >= kJsonBlockBytes) {
      if (Status s = sink(block); !s.ok()) return s;
      block.clear();
    }
  }
  if (array) block.append("\n]");
  // Empty only in the Lines form, with no rows or when the last row filled a block that was
  // already handed over.
  return block.empty() ? Status::Ok() : sink(block);
}

}  // namespace render
