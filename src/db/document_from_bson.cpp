#include "db/document_from_bson.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace db {
namespace {

const Status kCorrupt = Status::Error("corrupt BSON document");

// Documents and lists inside one another, counting the document itself.
// Servers store at most 100 levels; the bound keeps the recursive walk here
// (and in the renderers after it) off the end of the stack whatever a server
// sends.
constexpr int kMaxDepth = 200;
const Status kTooDeep = Status::Error("BSON document nested more than 200 levels deep");

// How many bytes at the start of text are valid UTF-8: all of them for
// almost every stored text, which can then be copied whole.
std::size_t ValidUtf8Prefix(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Most texts are ASCII: eight bytes at a time while they are.
    std::uint64_t word;
    if (text.size() - pos >= sizeof word) {
      std::memcpy(&word, text.data() + pos, sizeof word);
      if ((word & kHighBits) == 0) {
        pos += sizeof word;
        continue;
      }
    }
    const std::size_t n = DecodeUtf8(text, pos).size;
    if (n == 0) return pos;
    pos += n;
  }
  return pos;
}

// Stored texts reach the tables and the JSON export as valid UTF-8: each
// byte that does not start a well-formed sequence becomes U+FFFD.
std::string Utf8Text(const char* data, std::size_t size) {
  std::string_view bytes(data, size);
  std::size_t i = ValidUtf8Prefix(bytes);
  if (i == size) return std::string(bytes);
  std::string text;
  text.reserve(size + 2);
  text.append(data, i);
  while (i < size) {
    std::size_t n = DecodeUtf8(bytes, i).size;
    if (n == 0) {
      text += "\xEF\xBF\xBD";
      ++i;
    } else {
      text.append(data + i, n);
      i += n;
    }
  }
  return text;
}

std::string Hex(const uint8_t* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  // Sized once and filled in place: every object id passes here.
  std::string hex(size * 2, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

std::string Base64(const uint8_t* bytes, std::size_t size) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (std::size_t rest = size - i; rest > 0) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

using Members = Document::object_t::Members;

Document Map(const char* key, Document value) {
  Document::object_t map;
  map.emplace(key, std::move(value));
  return Document(std::move(map));
}

Document ObjectId(const bson_oid_t& oid) {
  return Map("$oid", Hex(oid.bytes, 12));
}

// Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  unsigned shifted = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  month = shifted < 10 ? shifted + 3 : shifted - 9;
  year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// 0001-01-01 .. 9999-12-31T23:59:59.999Z, as milliseconds since the epoch:
// only years 1970 to 9999 get the text form.
constexpr int64_t kEndOfYear9999Ms = 253402300800000;

Document Date(int64_t ms) {
  if (ms < 0 || ms >= kEndOfYear9999Ms) return Map("$date", Map("$numberLong", std::to_string(ms)));
  int64_t seconds = ms / 1000;
  auto millis = static_cast<unsigned>(ms % 1000);
  int64_t year;
  unsigned month, day;
  CivilFromDays(seconds / 86400, year, month, day);
  auto secondOfDay = static_cast<unsigned>(seconds % 86400);
  char text[40];
  int n = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u", static_cast<int>(year),
                        month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
  std::string date(text, static_cast<std::size_t>(n));
  if (millis != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03u", millis);
    std::string digits(fraction);
    while (digits.back() == '0') digits.pop_back();
    date += digits;
  }
  date += 'Z';
  return Map("$date", std::move(date));
}

Document Double(double value) {
  if (std::isnan(value)) return Map("$numberDouble", "NaN");
  if (std::isinf(value)) return Map("$numberDouble", value > 0 ? "Infinity" : "-Infinity");
  return Document(value);
}

Document Binary(const bson_iter_t& iter) {
  bson_subtype_t subtype;
  uint32_t size = 0;
  const uint8_t* bytes = nullptr;
  bson_iter_binary(&iter, &subtype, &size, &bytes);
  Document binary = Document::object();
  binary["base64"] = Base64(bytes, size);
  auto subtypeByte = static_cast<uint8_t>(subtype);
  binary["subType"] = Hex(&subtypeByte, 1);
  return Map("$binary", std::move(binary));
}

Document Regex(const bson_iter_t& iter) {
  const char* options = nullptr;
  const char* pattern = bson_iter_regex(&iter, &options);
  std::string sorted = Utf8Text(options, std::strlen(options));
  std::sort(sorted.begin(), sorted.end());
  Document regex = Document::object();
  regex["pattern"] = Utf8Text(pattern, std::strlen(pattern));
  regex["options"] = std::move(sorted);
  return Map("$regularExpression", std::move(regex));
}

Document DbPointer(const bson_iter_t& iter) {
  uint32_t size = 0;
  const char* collection = nullptr;
  const bson_oid_t* oid = nullptr;
  bson_iter_dbpointer(&iter, &size, &collection, &oid);
  Document pointer = Document::object();
  pointer["$ref"] = Utf8Text(collection, size);
  pointer["$id"] = ObjectId(*oid);
  return Map("$dbPointer", std::move(pointer));
}

// The iterator stops early, recording where, at a truncated or mislabelled
// element.
bool StoppedEarly(const bson_iter_t& iter) {
  return iter.err_off != 0;
}

// Gathering space is kept from one container to the next, unless a very
// large one made it grow: then it goes, rather than stay for the rest of the
// result.
template <class Gathered>
void EmptyForNext(Gathered& gathered) {
  constexpr std::size_t kKeptCapacity = 1024;
  if (gathered.capacity() > kKeptCapacity) {
    Gathered().swap(gathered);
  } else {
    gathered.clear();
  }
}

// Frees a value from the leaves up. nlohmann::basic_json takes every
// nonempty map or list apart through a heap-allocated stack of its own,
// made for trees of any depth; converted documents are at most kMaxDepth
// levels deep, so recursion does (past that, the rest is left to the
// destructor).
void FreeLeavesFirst(Document& value, int depth) {
  if (depth > kMaxDepth) return;
  if (value.is_object()) {
    Document::object_t& members = value.get_ref<Document::object_t&>();
    for (auto& member : members) FreeLeavesFirst(member.second, depth + 1);
    members.clear();
  } else if (value.is_array()) {
    Document::array_t& elements = value.get_ref<Document::array_t&>();
    for (Document& element : elements) FreeLeavesFirst(element, depth + 1);
    elements.clear();
  }
}

}  // namespace

Result<Document> BsonConverter::CodeWithScope(const bson_iter_t& iter, int depth) {
  uint32_t codeSize = 0, scopeSize = 0;
  const uint8_t* scopeBytes = nullptr;
  const char* code = bson_iter_codewscope(&iter, &codeSize, &scopeSize, &scopeBytes);
  bson_iter_t scopeIter;
  if (!bson_iter_init_from_data(&scopeIter, scopeBytes, scopeSize)) return kCorrupt;
  Result<Document> scope = Fields(scopeIter, false, depth + 1);
  if (!scope.ok()) return scope;
  Document map = Map("$code", Utf8Text(code, codeSize));
  map["$scope"] = std::move(scope).value();
  return map;
}

// depth: that of the container holding the value.
Result<Document> BsonConverter::Value(const bson_iter_t& iter, int depth) {
  uint32_t size = 0;
  switch (bson_iter_type(&iter)) {
    case BSON_TYPE_UTF8: {
      const char* text = bson_iter_utf8(&iter, &size);
      return Document(Utf8Text(text, size));
    }
    case BSON_TYPE_BOOL:
      return Document(bson_iter_bool(&iter));
    case BSON_TYPE_NULL:
      return Document(nullptr);
    case BSON_TYPE_INT32:
      return Document(static_cast<double>(bson_iter_int32(&iter)));
    case BSON_TYPE_INT64:
      return Document(static_cast<double>(bson_iter_int64(&iter)));
    case BSON_TYPE_DOUBLE:
      return Double(bson_iter_double(&iter));
    case BSON_TYPE_OID:
      return ObjectId(*bson_iter_oid(&iter));
    case BSON_TYPE_DATE_TIME:
      return Date(bson_iter_date_time(&iter));
    case BSON_TYPE_BINARY:
      return Binary(iter);
    case BSON_TYPE_DECIMAL128: {
      bson_decimal128_t decimal;
      bson_iter_decimal128(&iter, &decimal);
      char text[BSON_DECIMAL128_STRING];
      bson_decimal128_to_string(&decimal, text);
      return Map("$numberDecimal", std::string(text));
    }
    case BSON_TYPE_TIMESTAMP: {
      uint32_t seconds = 0, increment = 0;
      bson_iter_timestamp(&iter, &seconds, &increment);
      Document timestamp = Document::object();
      timestamp["t"] = static_cast<double>(seconds);
      timestamp["i"] = static_cast<double>(increment);
      return Map("$timestamp", std::move(timestamp));
    }
    case BSON_TYPE_REGEX:
      return Regex(iter);
    case BSON_TYPE_DOCUMENT:
      return Container(iter, false, depth + 1);
    case BSON_TYPE_ARRAY:
      return Container(iter, true, depth + 1);
    case BSON_TYPE_MINKEY:
      return Map("$minKey", 1.0);
    case BSON_TYPE_MAXKEY:
      return Map("$maxKey", 1.0);
    case BSON_TYPE_UNDEFINED:
      return Map("$undefined", true);
    case BSON_TYPE_SYMBOL: {
      const char* symbol = bson_iter_symbol(&iter, &size);
      return Map("$symbol", Utf8Text(symbol, size));
    }
    case BSON_TYPE_CODE: {
      const char* code = bson_iter_code(&iter, &size);
      return Map("$code", Utf8Text(code, size));
    }
    case BSON_TYPE_CODEWSCOPE:
      return CodeWithScope(iter, depth);
    case BSON_TYPE_DBPOINTER:
      return DbPointer(iter);
    default:
      return kCorrupt;
  }
}

// Walks the rest of iter into a list (keys ignored, order kept).
Result<Document> BsonConverter::List(bson_iter_t& iter, int depth) {
  elements_[depth].clear();
  while (bson_iter_next(&iter)) {
    Result<Document> value = Value(iter, depth);
    if (!value.ok()) return value;
    elements_[depth].push_back(std::move(value).value());
  }
  if (StoppedEarly(iter)) return kCorrupt;
  Document::array_t& gathered = elements_[depth];
  Document list(Document::array_t(std::make_move_iterator(gathered.begin()),
                                  std::make_move_iterator(gathered.end())));
  EmptyForNext(gathered);
  return list;
}

// Walks the rest of iter into an object: the members are gathered in stored
// order and sorted once, later duplicates replacing earlier values.
Result<Document> BsonConverter::Object(bson_iter_t& iter, int depth) {
  members_[depth].clear();
  while (bson_iter_next(&iter)) {
    Result<Document> value = Value(iter, depth);
    if (!value.ok()) return value;
    members_[depth].emplace_back(Utf8Text(bson_iter_key(&iter), bson_iter_key_len(&iter)),
                                 std::move(value).value());
  }
  if (StoppedEarly(iter)) return kCorrupt;
  Document object(Document::object_t::FromMembers(members_[depth]));
  EmptyForNext(members_[depth]);
  return object;
}

Result<Document> BsonConverter::Fields(bson_iter_t& iter, bool isArray, int depth) {
  if (depth > kMaxDepth) return kTooDeep;
  // The gathering space of each level is kept for the next container of
  // that level, in this document and the next ones.
  if (members_.size() <= static_cast<std::size_t>(depth)) {
    members_.resize(depth + 1);
    elements_.resize(depth + 1);
  }
  return isArray ? List(iter, depth) : Object(iter, depth);
}

Result<Document> BsonConverter::Container(const bson_iter_t& iter, bool isArray, int depth) {
  bson_iter_t child;
  if (!bson_iter_recurse(&iter, &child)) return kCorrupt;
  return Fields(child, isArray, depth);
}

Result<Document> BsonConverter::Convert(const bson_t& bson) {
  bson_iter_t iter;
  if (!bson_iter_init(&iter, &bson)) return kCorrupt;
  return Fields(iter, false, 1);
}

void BsonConverter::Release(Document& document) {
  FreeLeavesFirst(document, 1);
}

Result<Document> DocumentFromBson(const bson_t& bson) {
  return BsonConverter().Convert(bson);
}

}  // namespace db
