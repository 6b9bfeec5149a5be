#include "render/render_documents.h"

#include "render/box_table.h"
#include "render/csv_html_markdown.h"
#include "render/document_table.h"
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
      break;
  }
  WriteBoxTable(table, style, colorOutput, out);
}

}  // namespace

std::string RenderDocuments(const std::vector<Document>& documents,
                            const std::vector<std::string>& fields, RenderMode mode,
                            const TableStyleSpec& style, const RenderOptions& options) {
  if (fields.empty()) return {};
  const DocumentTable table(documents, fields, options.eastAsian, options.inertText);
  TextOut out;
  WriteTable(table, mode, style, options.colorOutput, out);
  return out.Take();
}

Status WriteDocumentTable(const DocumentTable& table, RenderMode mode, const TableStyleSpec& style,
                          bool colorOutput, const TextOut::Sink& sink) {
  if (table.ColumnCount() == 0) return Status::Ok();
  TextOut out(sink);
  WriteTable(table, mode, style, colorOutput, out);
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
