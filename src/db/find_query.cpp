#include "db/find_query.h"

#include <limits>

namespace db {
namespace {

// The server reads skip and limit as 64-bit signed numbers; a count beyond
// that is as good as no bound at all.
std::int64_t AsServerCount(std::uint64_t count) {
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(count > kMost ? kMost : count);
}

}  // namespace

std::optional<BsonDocument> FindQuery::Options() const {
  if (!sort && !projection && limit == 0 && skip == 0) return std::nullopt;
  BsonDocument options;
  bson_t* opts = options.get();
  if (sort) BSON_APPEND_DOCUMENT(opts, "sort", sort->get());
  if (projection) BSON_APPEND_DOCUMENT(opts, "projection", projection->get());
  if (skip != 0) BSON_APPEND_INT64(opts, "skip", AsServerCount(skip));
  if (limit != 0) BSON_APPEND_INT64(opts, "limit", AsServerCount(limit));
  return options;
}

BsonDocument FindQuery::FindCommand(const std::string& collection) const {
  BsonDocument command;
  bson_t* find = command.get();
  BSON_APPEND_UTF8(find, "find", collection.c_str());
  BSON_APPEND_DOCUMENT(find, "filter", filter.get());
  if (const std::optional<BsonDocument> options = Options()) {
    bson_concat(find, options->get());
  }
  return command;
}

}  // namespace db
