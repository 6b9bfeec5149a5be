/*
 * Turns documents into measured cell texts and packs each row into one record in a spool, so only
 * offsets, line counts and one decoded row stay outside it. Adding a row also updates the running
 * column widths and numeric flags, so layout questions need no second pass over the data. Reading
 * goes the other way: a shown position is mapped to a stored row, whose record is decoded into a
 * one-row cache. Column forms affect only rows added after they are set.
 */
#include "render/document_table.h"

#include <algorithm>
#include <cstring>

#include "render/inert_text.h"
#include "render/number_format.h"
#include "render/width.h"

namespace render {
namespace {

constexpr std::string_view kMissing = "-";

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
  // start is the first byte not yet copied, so "a\tb" goes out as "a", four spaces, "b". Each run
  // is made inert by itself: an escape sequence split by a carriage return is shown visibly, not
  // joined into a working one when that byte is dropped.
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

// Declared ahead because lists and maps call it for their elements, and it calls them back for
// nested ones.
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
      // All three number kinds go through double, so 3 and 3.0 give the same text.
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
    // The bytes in decimal, laid out like a list: 1 and 255 give "[1 255]".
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

// columns_ is declared before fields_ and so is set first, while the parameter still holds the
// names that are then moved away.
DocumentTable::DocumentTable(std::vector<std::string> fields, bool eastAsian, bool inert,
                             std::size_t budget)
    : columns_(fields.size()),
      fields_(std::move(fields)),
      eastAsian_(eastAsian),
      inert_(inert),
      numeric_(columns_, 1),
      widths_(columns_, 0),
      rows_(budget) {
  headerTexts_.reserve(columns_);
  for (const std::string& field : fields_) {
    std::string text;
    AppendCleaned(text, field, inert_);
    headerTexts_.push_back(std::move(text));
  }
  // A separate loop, run once headerTexts_ is complete: header cells are views into its strings,
  // and moving a short string can move its characters.
  for (std::size_t column = 0; column < columns_; ++column) {
    header_.push_back(Measure(headerTexts_[column]));
    widths_[column] = std::max<std::size_t>(widths_[column], header_.back().width);
    headerLines_ = std::max<std::size_t>(headerLines_, header_.back().lines);
    textSize_ += headerTexts_[column].size();
  }
  loadedCells_.resize(columns_);
}

DocumentTable::DocumentTable(const std::vector<Document>& documents,
                             const std::vector<std::string>& fields, bool eastAsian, bool inert)
    : DocumentTable(fields, eastAsian, inert) {
  if (columns_ == 0) return;
  for (const Document& document : documents) {
    // In memory without limit, adding cannot fail.
    (void)AddRow(document);
  }
}

// Leaves forms_ either empty or exactly columns_ long, so it can be indexed by any column. With
// three columns and one form given, the other two are padded with Stored; surplus forms are cut
// off.
void DocumentTable::SetCellForms(std::vector<CellForm> forms) {
  forms_ = std::move(forms);
  forms_.resize(columns_, CellForm::Stored);
  // All stored: rows take the path they take without forms.
  if (std::all_of(forms_.begin(), forms_.end(),
                  [](CellForm form) { return form == CellForm::Stored; })) {
    forms_.clear();
  }
}

TableCell DocumentTable::Measure(std::string_view text) const {
  const TextExtent extent = MeasureLines(text, eastAsian_);
  return {text, static_cast<std::uint32_t>(extent.width), static_cast<std::uint32_t>(extent.lines)};
}

void DocumentTable::AppendValueText(std::string& out, const Document& value,
                                    std::size_t column) const {
  // A false result falls through to the ordinary text, so it must come with nothing appended to
  // out.
  if (!forms_.empty() && AppendInForm(out, value, forms_[column])) return;
  if (value.is_string()) {
    AppendCleaned(out, value.get_ref<const std::string&>(), inert_);
  } else {
    AppendNested(out, value, inert_);
  }
}

namespace {

// Copied bytewise, since an offset in a record need not be aligned, and in the machine's own byte
// order, which GetU32 shares.
void PutU32(std::string& out, std::size_t at, std::uint32_t value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

std::uint32_t GetU32(std::string_view in, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, in.data() + at, sizeof value);
  return value;
}

constexpr std::size_t kCellHead = 3 * sizeof(std::uint32_t);

}  // namespace

Status DocumentTable::AddRow(const Document& document) {
  if (columns_ == 0) return Status::Ok();
  // Room for all heads comes first, as sizes are known only once the texts are made. With two
  // columns the texts start at byte 24; if the first is "ab", the second starts at 26.
  record_.assign(columns_ * kCellHead, '\0');
  std::uint32_t lines = 1;
  for (std::size_t column = 0; column < columns_; ++column) {
    const auto found = document.is_object() ? document.find(fields_[column]) : document.end();
    const std::size_t start = record_.size();
    if (found == document.end()) {
      numeric_[column] = 0;
      record_.append(kMissing);
    } else {
      // A null clears the flag just as a missing field does; once cleared it is not set again.
      if (!found->is_number()) numeric_[column] = 0;
      AppendValueText(record_, *found, column);
    }
    const std::string_view text = std::string_view(record_).substr(start);
    const TableCell cell = Measure(text);
    PutU32(record_, column * kCellHead, cell.width);
    PutU32(record_, column * kCellHead + 4, cell.lines);
    PutU32(record_, column * kCellHead + 8, static_cast<std::uint32_t>(text.size()));
    widths_[column] = std::max<std::size_t>(widths_[column], cell.width);
    lines = std::max(lines, cell.lines);
    textSize_ += text.size();
  }
  Result<std::uint64_t> at = rows_.Append(record_);
  if (!at.ok()) return at.status();
  // Both vectors grow only after the spool has taken the record, so they stay equally long and
  // RowCount() counts kept rows.
  rowStarts_.push_back(at.value());
  rowLines_.push_back(lines);
  return Status::Ok();
}

// The reference is to a slot of the one-row cache, which loading another row overwrites. Go
// through a table row by row: going down a column reads a record for each cell.
const TableCell& DocumentTable::DataCell(std::size_t row, std::size_t column) const {
  const std::size_t stored = Stored(row);
  if (stored != loaded_) LoadRow(stored);
  return loadedCells_[column];
}

void DocumentTable::LoadRow(std::size_t stored) const {
  // Set before the read, so a row that fails is not read again for each of its cells.
  loaded_ = stored;
  // A record ends where the next one starts, the last at the spool's end: with starts 0 and 40 and
  // size 90, row 1 is 50 bytes.
  const std::uint64_t end = stored + 1 < rowStarts_.size() ? rowStarts_[stored + 1] : rows_.Size();
  Result<std::string_view> record = rows_.Read(
      rowStarts_[stored], static_cast<std::size_t>(end - rowStarts_[stored]), readBuffer_);
  if (!record.ok()) {
    if (error_.ok()) error_ = record.status();
    // Replaces the views left from the row loaded before, whose buffer may have been reused.
    for (TableCell& cell : loadedCells_) cell = TableCell{};
    return;
  }
  std::string_view in = record.value();
  std::size_t text = columns_ * kCellHead;
  for (std::size_t column = 0; column < columns_; ++column) {
    const std::size_t head = column * kCellHead;
    const std::uint32_t size = GetU32(in, head + 8);
    loadedCells_[column] = TableCell{in.substr(text, size), GetU32(in, head), GetU32(in, head + 4)};
    text += size;
  }
}

}  // namespace render
