#include "cmd/table_result.h"

#include <algorithm>
#include <optional>

#include "cmd/output.h"
#include "cmd/progress.h"
#include "db/address_order.h"
#include "render/json_rows.h"
#include "render/render_documents.h"
#include "render/table_style.h"
#include "render/width.h"

namespace cmd {
namespace {

// The value a dotted path leads to, each step a member of the map the step
// before reached; null when a step is missing or meets anything but a map.
const db::Document* AtPath(const db::Document& document, const std::string& path) {
  const db::Document* at = &document;
  std::size_t start = 0;
  while (true) {
    if (!at->is_object()) return nullptr;
    const std::size_t point = path.find('.', start);
    const auto found = at->find(path.substr(start, point - start));
    if (found == at->end()) return nullptr;
    at = &*found;
    if (point == std::string::npos) return at;
    start = point + 1;
  }
}

// The document's values at the columns' paths, each under its column's
// name, so that the rows read them as top-level fields.
db::Document ValuesAtPaths(const db::Document& document, const std::vector<std::string>& columns) {
  db::Document row = db::Document::object();
  for (const std::string& column : columns) {
    if (const db::Document* value = AtPath(document, column)) row[column] = *value;
  }
  return row;
}

bool AnyDottedPath(const TableRequest& request) {
  return request.dottedPaths &&
         std::any_of(request.fields.begin(), request.fields.end(),
                     [](const std::string& field) { return field.find('.') != std::string::npos; });
}

// Rows of either kind (a DocumentTable or JsonRows), filled from the
// query's documents as they arrive, with the order of their addresses
// when asked.
template <class Rows>
Status FillRows(const Program& program, const std::string& database, const std::string& collection,
                const db::FindQuery& query, const TableRequest& request, Rows& rows) {
  std::optional<db::AddressOrder> order;
  if (request.orderBy) order.emplace(*request.orderBy);
  const bool paths = AnyDottedPath(request);
  Status retrieved = Status::Ok();
  {
    Progress progress = FindProgress(!program.debug, database, collection);
    retrieved = program.mongoClient->ForEachDocument(
        database, collection, query,
        [&](db::Document&& document) {
          if (order) order->Add(document);
          if (request.shape) request.shape(document);
          if (paths) return rows.AddRow(ValuesAtPaths(document, request.fields));
          return rows.AddRow(document);
        },
        [&progress](std::size_t bytes) { progress.Arrived(bytes); });
  }
  if (!retrieved.ok()) return retrieved;
  if (order) rows.SetOrder(order->Take());
  return Status::Ok();
}

}  // namespace

Status RunTable(const Program& program, const std::string& database, const std::string& collection,
                const db::FindQuery& query, const TableRequest& request, const TableOptions& look) {
  if (!program.mongoClient) return Status::Error("no database connection");
  const bool terminal = GoesToTerminal(look.output, program.standardOutput);
  // Half the budget for the rows, half for the text made of them: both
  // exist at once while the table is written.
  const std::size_t budget = MemoryBudget() / 2;
  Output output(look.output, budget, SystemFileCalls(), program.standardOutput);
  const auto append = [&output](std::string_view block) { return output.Append(block); };
  if (render::IsJsonMode(look.renderMode)) {
    const render::JsonForm form = look.renderMode == render::RenderMode::Json
                                      ? render::JsonForm::Array
                                      : render::JsonForm::Lines;
    render::JsonRows rows(request.fields, form, terminal, budget);
    if (Status s = FillRows(program, database, collection, query, request, rows); !s.ok()) return s;
    if (Status s = rows.Write(append); !s.ok()) return s;
    // JSON Lines end in their own line feed.
    if (form == render::JsonForm::Array) {
      if (Status s = output.Append("\n"); !s.ok()) return s;
    }
    return output.Commit();
  }
  render::DocumentTable table(request.fields, render::EastAsianMode(), terminal, budget);
  table.SetCellForms(request.forms);
  if (Status s = FillRows(program, database, collection, query, request, table); !s.ok()) return s;
  Status written =
      render::WriteDocumentTable(table, look.renderMode, render::TableStyleSpecFor(look.tableStyle),
                                 // Colours are for the terminal only: an --output
                                 // file gets the plain look even when standard
                                 // output is a terminal.
                                 render::ColorOutput() && terminal, append);
  if (!written.ok()) return written;
  if (Status s = output.Append("\n"); !s.ok()) return s;
  return output.Commit();
}

}  // namespace cmd
