/*
 * Turns the text of the query flags into the find sent to the device. While the command line is
 * parsed, each value object checks its text and writes through a pointer into the caller's
 * QueryOptions; QueryFor later reads those options and builds the query from copies. The
 * projection builders at the end turn lists of names into documents of the same shape, and differ
 * in how they treat dotted, repeated or unusual names.
 */
#include "cmd/query_flags.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "db/query_document.h"

namespace cmd {
namespace {

// One field name as people type it where a document was wanted: letters,
// digits, "_" and dots, not starting with a digit.
bool LooksLikeFieldName(std::string_view name) {
  // The cast matters because std::isdigit is undefined for negative values, which a plain char can
  // hold for bytes beyond ASCII. So "ace.user" passes, while "2nd" and an empty name do not.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) != 0) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
  });
}

// For a --sort or --filter of bare field names ("name", "name,-mac"): the
// document that was probably meant, as the flag would take it; nullopt for
// anything else.
std::optional<std::string> MeantDocument(std::string_view flag, std::string_view text) {
  std::string members;
  // The test is <= so that an empty last piece is still looked at: for "name," start becomes 5,
  // the text's size, and the empty name there gives nullopt. After a normal last piece start is
  // size + 1, which ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    int order = 1;
    // Only a sort has a direction. In a filter the sign stays on the name, which then fails the
    // name check, so no suggestion is made.
    if (flag == "sort" && !name.empty() && (name.front() == '-' || name.front() == '+')) {
      order = name.front() == '-' ? -1 : 1;
      name.remove_prefix(1);
    }
    if (!LooksLikeFieldName(name)) return std::nullopt;
    if (!members.empty()) members += ", ";
    members += "\"" + std::string(name) + "\": ";
    // The sort "name,-mac" becomes {"name": 1, "mac": -1}; the filter "name" becomes {"name":
    // {"$exists": true}}.
    members += flag == "sort" ? std::to_string(order) : "{\"$exists\": true}";
    start = end + 1;
  }
  return "a " + std::string(flag) + " document, such as --" + std::string(flag) + " '{" + members +
         "}'";
}

// A query document typed as Extended JSON, read when the flag is parsed so
// that a mistake is a command-line error.
class QueryDocumentValue : public cli::FlagValue {
 public:
  QueryDocumentValue(std::string flag, std::optional<db::BsonDocument>* target)
      : flag_(std::move(flag)), target_(target) {}

  // The target is written only after a successful parse, so a bad value leaves an earlier one in
  // place; a second good value replaces the first.
  Status Set(std::string_view text) override {
    Result<db::BsonDocument> parsed = db::ParseQueryDocument(text);
    if (!parsed.ok()) {
      // Field names where a document goes: say what was meant.
      if (std::optional<std::string> meant = MeantDocument(flag_, text)) {
        return parsed.status().WithMessage(parsed.status().message() + " (" + *meant + ")");
      }
      return parsed.status();
    }
    *target_ = std::move(parsed.value());
    // Keeps the text as typed, so that Text can give it back without rendering the document.
    text_.assign(text);
    return Status::Ok();
  }
  std::string Text() const override { return text_; }
  std::string TypeName() const override { return "json"; }

 private:
  std::string flag_;
  // Not owned: points into the caller's options.
  std::optional<db::BsonDocument>* target_;
  std::string text_;
};

// Field names separated by commas; given more than once, the lists add up.
class FieldListValue : public cli::FlagValue {
 public:
  explicit FieldListValue(std::vector<std::string>* target) : target_(target) {}

  // Names gather in a local list and reach the target only once the whole text has been read, so
  // an error partway adds nothing.
  Status Set(std::string_view text) override {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
      // std::min turns npos, the result when no comma is left, into the end of the text, so the
      // last name needs no separate case.
      const std::size_t comma = std::min(text.find(',', start), text.size());
      // A comma found right at start means an empty name. Both "a,,b" and "a," stop here with
      // start at 2 and report character 3; empty text reports character 1.
      if (comma == start) {
        return Status::UsageError("empty field name at character " + std::to_string(start + 1));
      }
      names.emplace_back(text.substr(start, comma - start));
      if (comma == text.size()) break;
      start = comma + 1;
    }
    target_->insert(target_->end(), names.begin(), names.end());
    return Status::Ok();
  }
  std::string Text() const override {
    std::string joined;
    for (const std::string& name : *target_) joined += (joined.empty() ? "" : ",") + name;
    return joined;
  }
  std::string TypeName() const override { return "strings"; }

 private:
  std::vector<std::string>* target_;
};

// A zero byte is refused because BSON keys are zero-terminated, so such a name cannot be a key.
bool PlainFieldName(const std::string& name) {
  return !name.empty() && name.front() != '$' && name.find('.') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

void AddQueryFlags(cli::Command& command, QueryOptions& options) {
  command.AddFlag("filter", "", std::make_unique<QueryDocumentValue>("filter", &options.filter),
                  "Only documents that match this query (Extended JSON)");
  command.AddFlag("sort", "", std::make_unique<QueryDocumentValue>("sort", &options.sort),
                  "Sort the documents by this (Extended JSON)");
  command.AddFlag("limit", "", cli::CountValue(&options.limit),
                  "Return at most this many documents (0 for all)");
  command.AddFlag("skip", "", cli::CountValue(&options.skip), "Skip this many documents first");
  command.AddFlag("fields", "", std::make_unique<FieldListValue>(&options.fields),
                  "Return only these fields, comma-separated (_id only when named)");
}

// Copies the documents instead of moving them, so the options stay intact and can be used again.
// Options that were not given leave the query's own defaults.
db::FindQuery QueryFor(const QueryOptions& options) {
  db::FindQuery query;
  if (options.filter) query.filter = options.filter->Copy();
  if (options.sort) query.sort = options.sort->Copy();
  // The check for empty is needed: FieldsProjection of no names gives {"_id": 0}, which returns
  // whole documents without their _id.
  if (!options.fields.empty()) query.projection = FieldsProjection(options.fields);
  query.limit = options.limit;
  query.skip = options.skip;
  return query;
}

db::BsonDocument FieldsProjection(const std::vector<std::string>& fields) {
  db::BsonDocument projection;
  std::set<std::string> named;
  for (const std::string& field : fields) {
    // insert reports false for a name already seen; appending it again would put the same key in
    // the document twice.
    if (!named.insert(field).second) continue;
    bson_append_int32(projection.get(), field.data(), static_cast<int>(field.size()), 1);
  }
  // _id is the one field the server lets a projection switch off while others are asked for with
  // 1.
  if (!named.contains("_id")) BSON_APPEND_INT32(projection.get(), "_id", 0);
  return projection;
}

db::BsonDocument PathsProjection(const std::vector<std::string>& paths) {
  // True when to lies strictly inside from: "a" leads to "a.b" but not to "ab". The size test
  // comes first so that the index is in range, and it keeps a path from covering itself.
  const auto leadsTo = [](const std::string& from, const std::string& to) {
    return to.size() > from.size() && to.starts_with(from) && to[from.size()] == '.';
  };
  std::vector<std::string> kept;
  for (const std::string& path : paths) {
    // Each path is compared with the full list, not with those kept so far, so "a.b" is dropped
    // whether "a" comes before or after it.
    const bool covered = std::any_of(
        paths.begin(), paths.end(), [&](const std::string& other) { return leadsTo(other, path); });
    if (!covered && std::find(kept.begin(), kept.end(), path) == kept.end()) kept.push_back(path);
  }
  db::BsonDocument projection;
  bool idNamed = false;
  for (const std::string& path : kept) {
    bson_append_int32(projection.get(), path.data(), static_cast<int>(path.size()), 1);
    // The dot keeps a field such as "_ids" from counting as _id.
    idNamed = idNamed || path == "_id" || path.starts_with("_id.");
  }
  if (!idNamed) BSON_APPEND_INT32(projection.get(), "_id", 0);
  return projection;
}

std::optional<db::BsonDocument> ColumnsProjection(const std::vector<std::string>& columns) {
  // One unsuitable column gives up the projection for all of them, since leaving out just that
  // column would lose its values.
  if (!std::all_of(columns.begin(), columns.end(), PlainFieldName)) return std::nullopt;
  return FieldsProjection(columns);
}

}  // namespace cmd
