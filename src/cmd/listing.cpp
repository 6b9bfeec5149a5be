#include "cmd/listing.h"

#include "cmd/output.h"
#include "db/collection.h"
#include "db/find_documents.h"
#include "db/ip_sort.h"
#include "render/render_documents.h"
#include "render/table_style.h"
#include "render/width.h"

namespace cmd {

Status RunListing(Program& program, const Listing& listing, const db::BsonDocument& filter) {
  if (!program.mongoClient) return Status::Error("no database connection");
  db::Collection collection(*program.mongoClient, "ace", listing.collection);
  Result<db::Documents> documents = db::FindDocuments(collection, filter);
  if (!documents.ok()) return documents.status();
  db::SortByIp(documents.value(), listing.orderBy);
  const Options& options = program.options;
  render::RenderOptions look{render::ColorOutput(), render::EastAsianMode(),
                            GoesToTerminal(listing.outputPath)};
  std::string text =
      render::RenderDocuments(documents.value(), {"fixed_ip", "name", "hostname", "mac"},
                              options.renderMode, render::TableStyleSpecFor(options.tableStyle), look);
  const std::string_view parts[] = {text, "\n"};
  return WriteResult(listing.outputPath, parts);
}

}  // namespace cmd
