/*
 * Turns documents into text in the chosen mode, either as one string or in pieces through a sink.
 * JSON modes leave early for JsonRows, which needs no grid; the others lay out a DocumentTable and
 * share WriteTable. The sink path takes a finished table and refuses JSON, since rows as values
 * cannot be had from it here.
 */
#include "render/render_documents.h"

#include "render/box_table.h"
#include "render/csv_html_markdown.h"
#include "render/document_table.h"
#include "render/json_rows.h"
#include "render/width.h"

namespace render {

namespace {

void WriteTable(const DocumentTable& table, RenderMode mode, const TableStyleSpec& style,
                bool colorOutput, TextOut& out) {
  switch (mode) {
    case RenderMode::Csv:
      return WriteCsv(table, out);
    case RenderMode::Html:
      return WriteHtml(table, style, out);
    case RenderMode::Markdown:
      return WriteMarkdown(table, out);
    case RenderMode::Table:
    case RenderMode::Json:  // rows as values: JsonRows, never a grid
    case RenderMode::JsonLines:
      break;
  }
  // Both callers turn the JSON modes away beforehand, so in practice this is the Table mode.
  WriteBoxTable(table, style, colorOutput, out);
}

std::string RenderJsonRows(const std::vector<Document>& documents,
                           const std::vector<std::string>& fields, RenderMode mode, bool terminal) {
  // Any mode but Json becomes Lines here, so the caller must have checked IsJsonMode first.
  const JsonForm form = mode == RenderMode::Json ? JsonForm::Array : JsonForm::Lines;
  JsonRows rows(fields, form, terminal, DocumentTable::kUnlimited);
  for (const Document& document : documents) {
    // Rows kept in memory without a budget cannot fail to be kept.
    (void)rows.AddRow(document);
  }
  std::string text;
  (void)rows.Write([&text](std::string_view block) {
    text.append(block);
    return Status::Ok();
  });
  // The caller ends the text with one line feed; JSON Lines end in theirs.
  if (form == JsonForm::Lines && !text.empty()) text.pop_back();
  return text;
}

}  // namespace

std::string RenderDocuments(const std::vector<Document>& documents,
                            const std::vector<std::string>& fields, RenderMode mode,
                            const TableStyleSpec& style, const RenderOptions& options) {
  // Without fields the result is empty in every mode, JSON included, even when there are
  // documents.
  if (fields.empty()) return {};
  // Style, color and East Asian width have no effect on JSON; only inertText is passed on, as the
  // terminal flag.
  if (IsJsonMode(mode)) return RenderJsonRows(documents, fields, mode, options.inertText);
  const DocumentTable table(documents, fields, options.eastAsian, options.inertText);
  TextOut out;
  WriteTable(table, mode, style, options.colorOutput, out);
  return out.Take();
}

Status WriteDocumentTable(const DocumentTable& table, RenderMode mode, const TableStyleSpec& style,
                          bool colorOutput, const TextOut::Sink& sink) {
  // This comes before the mode check, so a table without columns succeeds even in a JSON mode, and
  // the sink is not called.
  if (table.ColumnCount() == 0) return Status::Ok();
  if (IsJsonMode(mode)) return Status::Error("JSON rows are written by JsonRows");
  TextOut out(sink);
  WriteTable(table, mode, style, colorOutput, out);
  // An error from Finish wins; the table's own error is asked for only after a successful write,
  // so that a failure held by the table is not reported as success.
  Status written = out.Finish();
  return written.ok() ? table.Error() : written;
}

std::string RenderDocuments(const std::vector<Document>& documents,
                            const std::vector<std::string>& fields, RenderMode mode,
                            const TableStyleSpec& style, bool colorOutput) {
  return RenderDocuments(documents, fields, mode, style,
                         RenderOptions{colorOutput, EastAsianMode(), false});
}

}  // namespace render
