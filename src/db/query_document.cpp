#include "db/query_document.h"

#include <nlohmann/json.hpp>
#include <string>

namespace db {
namespace {

// Positions are told in characters from 1, as a person counts them in what
// they typed: UTF-8 continuation bytes do not count.
std::size_t CharacterAt(std::string_view text, std::size_t bytes) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < bytes && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

// The parser's reason without its own prefix ("[json.exception...] parse
// error at line 1, column 6: "), which repeats what the position says.
std::string Reason(const nlohmann::json::parse_error& error) {
  std::string what = error.what();
  const std::size_t column = what.find(", column ");
  const std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

std::string Described(nlohmann::json::value_t type) {
  switch (type) {
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::null:
      return "null";
    default:
      return "a number";
  }
}

// Checks the text's JSON grammar and that it is an object: the Extended
// JSON reader below says neither in words a person can act on.
Status CheckIsJsonObject(std::string_view text) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    // The byte the parser stopped at, counted from 1.
    const std::size_t at = error.byte == 0 ? 1 : error.byte;
    return Status::UsageError("not valid JSON at character " +
                              std::to_string(CharacterAt(text, at - 1) + 1) + ": " + Reason(error));
  } catch (const nlohmann::json::out_of_range&) {
    // A number too large for a double: the Extended JSON reader names it.
    return Status::Ok();
  }
  if (value.is_object()) return Status::Ok();
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  return Status::UsageError("expected a JSON object at character " +
                            std::to_string(CharacterAt(text, start) + 1) + ", found " +
                            Described(value.type()));
}

}  // namespace

Result<BsonDocument> ParseQueryDocument(std::string_view text) {
  if (Status s = CheckIsJsonObject(text); !s.ok()) return s;
  bson_error_t error;
  bson_t* document = bson_new_from_json(reinterpret_cast<const std::uint8_t*>(text.data()),
                                        static_cast<ssize_t>(text.size()), &error);
  if (document == nullptr) {
    return Status::UsageError(std::string("invalid Extended JSON: ") + error.message);
  }
  return BsonDocument(document);
}

}  // namespace db
