#include "render/render_documents.h"

#include "render/box_table.h"
#include "render/csv_html_markdown.h"
#include "render/document_table.h"
#include "render/width.h"

namespace render {

std::string RenderDocuments(const std::vector<Document>& documents,
                            const std::vector<std::string>& fields, RenderMode mode,
                            const TableStyleSpec& style, const RenderOptions& options) {
  if (fields.empty()) return {};
  const DocumentTable table(documents, fields, options.eastAsian, options.inertText);
  switch (mode) {
    case RenderMode::Csv:
      return RenderCsv(table);
    case RenderMode::Html:
      return RenderHtml(table, style);
    case RenderMode::Markdown:
      return RenderMarkdown(table);
    case RenderMode::Table:
      break;
  }
  return RenderBoxTable(table, style, options.colorOutput);
}

std::string RenderDocuments(const std::vector<Document>& documents,
                            const std::vector<std::string>& fields, RenderMode mode,
                            const TableStyleSpec& style, bool colorOutput) {
  return RenderDocuments(documents, fields, mode, style,
                         RenderOptions{colorOutput, EastAsianMode(), false});
}

}  // namespace render
