#include "cmd/table_result.h"

#include <optional>

#include "cmd/output.h"
#include "cmd/progress.h"
#include "db/address_order.h"
#include "render/render_documents.h"
#include "render/table_style.h"
#include "render/width.h"

namespace cmd {

Status RunTable(const Program& program, const std::string& database, const std::string& collection,
                const db::BsonDocument& filter, const TableRequest& request,
                const TableOptions& look) {
  if (!program.mongoClient) return Status::Error("no database connection");
  const bool terminal = GoesToTerminal(look.output, program.standardOutput);
  // Half the budget for the rows, half for the text made of them: both
  // exist at once while the table is written.
  const std::size_t budget = MemoryBudget() / 2;
  render::DocumentTable table(request.fields, render::EastAsianMode(), terminal, budget);
  std::optional<db::AddressOrder> order;
  if (request.orderBy) order.emplace(*request.orderBy);
  Status retrieved = Status::Ok();
  {
    Progress progress(!program.debug);
    retrieved = program.mongoClient->ForEachDocument(
        database, collection, filter,
        [&](db::Document&& document) {
          if (order) order->Add(document);
          return table.AddRow(document);
        },
        [&progress](std::size_t bytes) { progress.Arrived(bytes); });
  }
  if (!retrieved.ok()) return retrieved;
  if (order) table.SetOrder(order->Take());
  Output output(look.output, budget, SystemFileCalls(), program.standardOutput);
  Status written = render::WriteDocumentTable(
      table, look.renderMode, render::TableStyleSpecFor(look.tableStyle), render::ColorOutput(),
      [&output](std::string_view block) { return output.Append(block); });
  if (!written.ok()) return written;
  if (Status s = output.Append("\n"); !s.ok()) return s;
  return output.Commit();
}

}  // namespace cmd
