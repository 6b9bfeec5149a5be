// The plain text forms of a document table: CSV, an HTML table element and a
// Markdown pipe table. None pads, upper-cases or colours; each returns the
// empty text for a table without columns and ends without a line feed.
#pragma once

#include <string>

#include "render/document_table.h"
#include "render/table_style.h"
#include "render/text_out.h"

namespace render {

// Comma-separated lines; a cell holding a double quote, comma or line feed is
// quoted, with backslashes before its inner quotes and commas.
std::string RenderCsv(const DocumentTable& table);

// A table element of the style's class with a thead and, when there are data
// rows, a tbody; numeric columns are aligned right.
std::string RenderHtml(const DocumentTable& table, const TableStyleSpec& style);

// A pipe table with " ---:" markers for numeric columns and " --- " for
// others; "|" is escaped and line feeds become "<br/>".
std::string RenderMarkdown(const DocumentTable& table);

// The same texts, written to out row by row.
void WriteCsv(const DocumentTable& table, TextOut& out);
void WriteHtml(const DocumentTable& table, const TableStyleSpec& style, TextOut& out);
void WriteMarkdown(const DocumentTable& table, TextOut& out);

}  // namespace render
