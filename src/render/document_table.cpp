#include "render/document_table.h"

#include <algorithm>
#include <cstring>

#include "render/number_format.h"
#include "render/width.h"

namespace render {
namespace {

constexpr std::string_view kMissing = "-";

bool NeedsCleaning(std::string_view text) {
  for (const char c : text) {
    if (c == '\t' || c == '\r') return true;
  }
  return false;
}

// Tabs become four spaces and carriage returns go: a cell never moves the
// cursor other than by its width, apart from its line feeds.
void AppendCleaned(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\t' && c != '\r') continue;
    out.append(text.data() + start, i - start);
    if (c == '\t') out.append("    ");
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

void AppendNested(std::string& out, const Document& value);

void AppendList(std::string& out, const Document& list) {
  out.push_back('[');
  bool first = true;
  for (const auto& element : list) {
    if (!first) out.push_back(' ');
    first = false;
    AppendNested(out, element);
  }
  out.push_back(']');
}

void AppendMap(std::string& out, const Document& map) {
  out.append("map[");
  bool first = true;
  for (const auto& [key, element] : map.items()) {
    if (!first) out.push_back(' ');
    first = false;
    AppendCleaned(out, key);
    out.push_back(':');
    AppendNested(out, element);
  }
  out.push_back(']');
}

void AppendNested(std::string& out, const Document& value) {
  switch (value.type()) {
    case Document::value_t::string:
      AppendCleaned(out, value.get_ref<const std::string&>());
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
      AppendList(out, value);
      break;
    case Document::value_t::object:
      AppendMap(out, value);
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
  AppendNested(out, value);
}

DocumentTable::DocumentTable(const std::vector<Document>& documents,
                             const std::vector<std::string>& fields, bool eastAsian)
    : columns_(fields.size()),
      rows_(fields.empty() ? 0 : documents.size()),
      eastAsian_(eastAsian),
      rowLines_(rows_ + 1, 1),
      numeric_(columns_, 1),
      widths_(columns_, 0) {
  std::vector<PendingCell> pending;
  pending.reserve((rows_ + 1) * columns_);
  for (const auto& field : fields) pending.push_back(AddText(field));
  for (std::size_t row = 0; row < rows_; ++row) {
    const Document& document = documents[row];
    for (std::size_t column = 0; column < columns_; ++column) {
      const auto found = document.is_object() ? document.find(fields[column]) : document.end();
      if (found == document.end()) {
        pending.push_back({kMissing.data(), 0, kMissing.size()});
        numeric_[column] = 0;
        continue;
      }
      if (!found->is_number()) numeric_[column] = 0;
      pending.push_back(AddValue(*found));
    }
  }
  Measure(pending);
}

DocumentTable::PendingCell DocumentTable::AddText(std::string_view text) {
  if (!NeedsCleaning(text)) return {text.data(), 0, text.size()};
  const std::size_t offset = arena_.size();
  AppendCleaned(arena_, text);
  return {nullptr, offset, arena_.size() - offset};
}

DocumentTable::PendingCell DocumentTable::AddValue(const Document& value) {
  if (value.is_string()) return AddText(value.get_ref<const std::string&>());
  const std::size_t offset = arena_.size();
  AppendNested(arena_, value);
  return {nullptr, offset, arena_.size() - offset};
}

// Runs once the arena has stopped growing, so that views into it stay valid.
void DocumentTable::Measure(std::vector<PendingCell>& pending) {
  cells_.resize(pending.size());
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const PendingCell& p = pending[i];
    const char* data = p.external != nullptr ? p.external : arena_.data() + p.offset;
    TableCell& cell = cells_[i];
    cell.text = std::string_view(data, p.size);
    std::size_t widest = 0;
    std::uint32_t lines = 0;
    std::string_view rest = cell.text;
    while (true) {
      ++lines;
      const std::size_t feed = rest.find('\n');
      widest = std::max(widest, DisplayWidth(rest.substr(0, feed), eastAsian_));
      if (feed == std::string_view::npos) break;
      rest.remove_prefix(feed + 1);
    }
    cell.width = static_cast<std::uint32_t>(widest);
    cell.lines = lines;
    const std::size_t row = i / columns_;
    const std::size_t column = i % columns_;
    widths_[column] = std::max(widths_[column], widest);
    rowLines_[row] = std::max(rowLines_[row], lines);
  }
}

}  // namespace render
