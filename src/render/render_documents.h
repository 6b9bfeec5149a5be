// RenderDocuments: the one entry that turns documents and a list of fields
// into table text in the selected form (box table, CSV, HTML or Markdown).
#pragma once

#include <string>
#include <vector>

#include "render/document.h"
#include "render/document_table.h"
#include "render/selectors.h"
#include "render/table_style.h"
#include "render/text_out.h"

namespace render {

// The start-up decisions a rendering depends on.
struct RenderOptions {
  bool colorOutput = false;  // write colour sequences in the coloured looks
  bool eastAsian = false;    // ambiguous-width code points take two columns
  bool inertText = false;    // for a terminal: the documents' texts made inert
};

// Renders one column per field (duplicates give duplicate columns) and one row
// per document; a field a document lacks shows as "-" (null in the JSON
// modes, whose rows are objects, see JsonRows). Returns the empty text when
// fields is empty, and never ends in a line feed. Cannot fail.
std::string RenderDocuments(const std::vector<Document>& documents,
                            const std::vector<std::string>& fields, RenderMode mode,
                            const TableStyleSpec& style, const RenderOptions& options);

// Writes a table already built in the selected form, row by row, to sink:
// the way to show tables larger than memory. Not for the JSON modes, whose
// rows are values rather than texts (JsonRows writes those). Returns the sink's first error
// or the table's own (a row that could not be read back).
Status WriteDocumentTable(const DocumentTable& table, RenderMode mode, const TableStyleSpec& style,
                          bool colorOutput, const TextOut::Sink& sink);

// As above, with the East Asian mode of this run (EastAsianMode()).
std::string RenderDocuments(const std::vector<Document>& documents,
                            const std::vector<std::string>& fields, RenderMode mode,
                            const TableStyleSpec& style, bool colorOutput);

}  // namespace render
