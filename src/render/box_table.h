// The box form of a document table: a framed (or coloured) grid of padded,
// aligned cells, with the header upper-cased.
#pragma once

#include <string>

#include "render/document_table.h"
#include "render/table_style.h"
#include "render/text_out.h"

namespace render {

// Draws table in the look of style. Colour sequences are written only when
// colorOutput is set and the look has colours. No line feed at the end; the
// empty text for a table without columns.
std::string RenderBoxTable(const DocumentTable& table, const TableStyleSpec& style,
                           bool colorOutput);

// The same text, written to out row by row.
void WriteBoxTable(const DocumentTable& table, const TableStyleSpec& style, bool colorOutput,
                   TextOut& out);

// Appends segment wrapped in color: the colour before it (unless it starts
// with an escape sequence), again after every reset inside it, and a reset
// after it (unless it ends with one); a colour directly followed by a reset
// is dropped.
void AppendColored(std::string& out, std::string_view segment, std::string_view color);

}  // namespace render
