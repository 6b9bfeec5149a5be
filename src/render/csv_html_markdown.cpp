/*
 * Writes a table as CSV, HTML or Markdown, with one row helper for each form. The Write functions
 * reserve room in the sink, pass the header through the same helper as the data rows, and call
 * RowDone after each data row. For the header they pass row 0, which the helpers ignore, so a
 * table without rows is not asked for a data cell. The Render functions run the matching Write on
 * a TextOut of their own and take its text.
 */
#include "render/csv_html_markdown.h"

#include <string_view>

namespace render {
namespace {

// The text a,b becomes "a\,b" with its quotes. A line feed is kept as it is inside the quotes, so
// one row can span several lines of output.
void AppendCsvCell(std::string& out, std::string_view text) {
  if (text.find_first_of("\",\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"' || c == ',') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendCsvRow(std::string& out, const DocumentTable& table, std::size_t row, bool header) {
  for (std::size_t c = 0; c < table.ColumnCount(); ++c) {
    if (c > 0) out.push_back(',');
    AppendCsvCell(out, header ? table.HeaderCell(c).text : table.DataCell(row, c).text);
  }
}

void AppendHtmlContent(std::string& out, std::string_view text, const TableStyleSpec& style) {
  // The style's text for an empty cell goes in as it stands, without escaping.
  if (text.empty()) {
    out.append(style.htmlEmptyCell);
    return;
  }
  for (const char c : text) {
    // Handled before the escaping choice, so line feeds are replaced with escaping off as well,
    // and the markup put in their place is not escaped itself.
    if (c == '\n') {
      out.append(style.htmlLineBreak);
      continue;
    }
    if (!style.htmlEscape) {
      out.push_back(c);
      continue;
    }
    // Each input character is looked at once, so the ampersands of the entities written here are
    // not escaped again: a<b&c becomes a&lt;b&amp;c.
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '\'':
        out.append("&#39;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '"':
        out.append("&#34;");
        break;
      default:
        out.push_back(c);
    }
  }
}

void AppendHtmlRow(std::string& out, const DocumentTable& table, const TableStyleSpec& style,
                   std::size_t row, bool header) {
  const std::string_view element = header ? "th" : "td";
  out.append("  <tr>\n");
  for (std::size_t c = 0; c < table.ColumnCount(); ++c) {
    out.append("    <").append(element);
    if (table.IsNumeric(c)) out.append(" align=\"right\"");
    out.push_back('>');
    AppendHtmlContent(out, header ? table.HeaderCell(c).text : table.DataCell(row, c).text, style);
    out.append("</").append(element).append(">\n");
  }
  out.append("  </tr>\n");
}

void AppendMarkdownRow(std::string& out, const DocumentTable& table, std::size_t row, bool header) {
  // The row opens with one bar and each cell closes with its own, so cells a and b give "| a | b
  // |".
  out.push_back('|');
  for (std::size_t c = 0; c < table.ColumnCount(); ++c) {
    out.push_back(' ');
    for (const char ch : header ? table.HeaderCell(c).text : table.DataCell(row, c).text) {
      if (ch == '|') {
        out.append("\\|");
      } else if (ch == '\n') {
        out.append("<br/>");
      } else {
        out.push_back(ch);
      }
    }
    out.append(" |");
  }
}

}  // namespace

void WriteCsv(const DocumentTable& table, TextOut& sink) {
  if (table.ColumnCount() == 0) return;
  std::string& out = sink.text();
  sink.Reserve(table.TextSize() + (table.RowCount() + 1) * (table.ColumnCount() + 2));
  AppendCsvRow(out, table, 0, true);
  for (std::size_t r = 0; r < table.RowCount(); ++r) {
    out.push_back('\n');
    AppendCsvRow(out, table, r, false);
    sink.RowDone();
  }
}

void WriteHtml(const DocumentTable& table, const TableStyleSpec& style, TextOut& sink) {
  if (table.ColumnCount() == 0) return;
  std::string& out = sink.text();
  // The tags of a right-aligned cell take 28 bytes and those of a row 15, within the 32 and 16
  // counted here. Escapes and line breaks can add more.
  sink.Reserve(table.TextSize() + (table.RowCount() + 1) * (table.ColumnCount() * 32 + 16) + 64);
  out.append("<table class=\"").append(style.htmlClass).append("\">\n");
  out.append("  <thead>\n");
  AppendHtmlRow(out, table, style, 0, true);
  out.append("  </thead>\n");
  if (table.RowCount() > 0) {
    out.append("  <tbody>\n");
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
      AppendHtmlRow(out, table, style, r, false);
      sink.RowDone();
    }
    out.append("  </tbody>\n");
  }
  out.append("</table>");
}

void WriteMarkdown(const DocumentTable& table, TextOut& sink) {
  if (table.ColumnCount() == 0) return;
  std::string& out = sink.text();
  // Each cell adds three bytes, a space before it and " |" after it, and each line two, its
  // opening bar and line feed. The two extra lines are the header and the markers.
  sink.Reserve(table.TextSize() + (table.RowCount() + 2) * (table.ColumnCount() * 3 + 2));
  AppendMarkdownRow(out, table, 0, true);
  // The marker line comes right after the header, as pipe tables require, and is written even when
  // no data rows follow.
  out.append("\n|");
  for (std::size_t c = 0; c < table.ColumnCount(); ++c) {
    out.append(table.IsNumeric(c) ? " ---:|" : " --- |");
  }
  for (std::size_t r = 0; r < table.RowCount(); ++r) {
    out.push_back('\n');
    AppendMarkdownRow(out, table, r, false);
    sink.RowDone();
  }
}

std::string RenderCsv(const DocumentTable& table) {
  TextOut out;
  WriteCsv(table, out);
  return out.Take();
}

std::string RenderHtml(const DocumentTable& table, const TableStyleSpec& style) {
  TextOut out;
  WriteHtml(table, style, out);
  return out.Take();
}

std::string RenderMarkdown(const DocumentTable& table) {
  TextOut out;
  WriteMarkdown(table, out);
  return out.Take();
}

}  // namespace render
