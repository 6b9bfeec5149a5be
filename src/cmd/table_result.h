// The table result of clients, devices and dump --table: each document
// turned into a row as it arrives and dropped (rows past the memory budget
// wait in a temporary file), ordered by address when asked, then written in
// the selected form and look through Output, all or nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "cmd/program.h"
#include "cmd/table_flags.h"
#include "db/document.h"
#include "db/find_query.h"
#include "render/cell_form.h"

namespace cmd {

struct TableRequest {
  std::vector<std::string> fields;     // the columns
  std::optional<std::string> orderBy;  // the address field rows are ordered by, if any
  // Whether a column name with points is a path into nested documents
  // ("config_network.ip"), rather than a top-level field spelt so.
  bool dottedPaths = false;
  // How the grid forms (not the JSON ones) write each column's values; none
  // given: all as stored.
  std::vector<render::CellForm> forms = {};
  // Rewrites each document before its row is made, for columns whose
  // values are not the stored ones; none: rows of the stored values.
  std::function<void(db::Document&)> shape = nullptr;
};

// Writes the table of the query's documents in table's form and look to its
// output path: a grid of texts (box, CSV, HTML, Markdown) or, in the JSON
// modes, one object of the fields' values per row.
Status RunTable(const Program& program, const std::string& database, const std::string& collection,
                const db::FindQuery& query, const TableRequest& request, const TableOptions& table);

}  // namespace cmd
