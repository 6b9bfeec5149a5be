// BsonWalker: reads one stored BSON document and tells its values to
// events, by the rules EmitBsonEvents (bson_events.h) states, which are
// kept here alone. A template so that a consumer whose type is known where
// it is used (DocumentFromBson's builder) gets the events as direct calls,
// which keeps building Documents for the tables about as quick as it was
// before the events; the JSON export gets them through render::ValueEvents.
// For bson_events.cpp and document_from_bson.cpp only; extended_json.cpp
// shares the helpers, so that it finds the same bytes corrupt and writes hex,
// base64 and dates the same way.
#pragma once

#include <bson/bson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/utf8.h"

namespace db {

// Documents and lists inside one another, counting the document itself.
// Servers store at most 100 levels; the bound keeps the recursive walk here
// (and in the renderers after it) off the end of the stack whatever a server
// sends.
inline constexpr int kMaxBsonDepth = 200;

// How a walk ended. Kept as a small value while walking, since every
// element returns one; made a Status once, at the end (StatusOf).
enum class WalkOutcome { kOk, kCorrupt, kTooDeep };

Status StatusOf(WalkOutcome outcome);

// How many bytes at the start of text are valid UTF-8: all of them for
// almost every stored text, which can then be told as it is.
inline std::size_t ValidUtf8Prefix(std::string_view text) {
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

// text with each byte from valid on that does not start a well-formed
// sequence replaced by U+FFFD, made in scratch.
std::string_view ReplaceBadUtf8(std::string_view text, std::size_t valid, std::string& scratch);

// Stored texts reach the tables and the JSON export as valid UTF-8: each
// byte that does not start a well-formed sequence becomes U+FFFD. The text
// itself when it is valid, else the replaced text, made in scratch.
inline std::string_view Utf8Text(const char* data, std::size_t size, std::string& scratch) {
  const std::string_view bytes(data, size);
  const std::size_t valid = ValidUtf8Prefix(bytes);
  return valid == size ? bytes : ReplaceBadUtf8(bytes, valid, scratch);
}

// Lower-case hexadecimal digits of bytes, two per byte, into out.
void PutHex(const std::uint8_t* bytes, std::size_t size, char* out);

// Standard base64 with padding, appended to out.
void AppendBase64(std::string& out, const std::uint8_t* bytes, std::size_t size);

inline std::string Base64(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  AppendBase64(out, bytes, size);
  return out;
}

// A binary value's bytes and its subtype as two hexadecimal digits, as both
// text forms of a binary value write them.
struct BinaryParts {
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  char subtypeHex[2];
};

inline BinaryParts ReadBinary(const bson_iter_t& iter) {
  BinaryParts parts;
  bson_subtype_t subtype;
  bson_iter_binary(&iter, &subtype, &parts.size, &parts.bytes);
  const auto subtypeByte = static_cast<std::uint8_t>(subtype);
  PutHex(&subtypeByte, 1, parts.subtypeHex);
  return parts;
}

// 0001-01-01 .. 9999-12-31T23:59:59.999Z, as milliseconds since the epoch:
// only years 1970 to 9999 get the text form.
inline constexpr std::int64_t kEndOfYear9999Ms = 253402300800000;

// The text form of a date from 1970 to 9999, put in text (at least
// kDateTextSize bytes): seconds always, milliseconds without their trailing
// zeros. Its length.
inline constexpr std::size_t kDateTextSize = 40;
std::size_t PutDateText(std::int64_t ms, char* text);

// The iterator stops early, recording where, at a truncated or mislabelled
// element.
inline bool StoppedEarly(const bson_iter_t& iter) {
  return iter.err_off != 0;
}

// Reads one document, telling its values to events as it goes.
template <class Events>
class BsonWalker {
 public:
  explicit BsonWalker(Events& events) : events_(events) {}

  WalkOutcome Walk(const bson_t& bson) {
    bson_iter_t iter;
    if (!bson_iter_init(&iter, &bson)) return WalkOutcome::kCorrupt;
    return Fields(iter, false, 1);
  }

 private:
  // The rest of iter as a map, or as a list (keys ignored, order kept), at
  // the given depth.
  WalkOutcome Fields(bson_iter_t& iter, bool isArray, int depth) {
    if (depth > kMaxBsonDepth) return WalkOutcome::kTooDeep;
    if (isArray) {
      events_.StartArray();
    } else {
      events_.StartObject();
    }
    while (bson_iter_next(&iter)) {
      if (!isArray) events_.Key(Text(bson_iter_key(&iter), bson_iter_key_len(&iter)));
      if (const WalkOutcome told = Value(iter, depth); told != WalkOutcome::kOk) return told;
    }
    if (StoppedEarly(iter)) return WalkOutcome::kCorrupt;
    if (isArray) {
      events_.EndArray();
    } else {
      events_.EndObject();
    }
    return WalkOutcome::kOk;
  }

  WalkOutcome Container(const bson_iter_t& iter, bool isArray, int depth) {
    bson_iter_t child;
    if (!bson_iter_recurse(&iter, &child)) return WalkOutcome::kCorrupt;
    return Fields(child, isArray, depth);
  }

  // depth: that of the container holding the value.
  WalkOutcome Value(const bson_iter_t& iter, int depth) {
    std::uint32_t size = 0;
    switch (bson_iter_type(&iter)) {
      case BSON_TYPE_UTF8: {
        const char* text = bson_iter_utf8(&iter, &size);
        events_.String(Text(text, size));
        return WalkOutcome::kOk;
      }
      case BSON_TYPE_BOOL:
        events_.Bool(bson_iter_bool(&iter));
        return WalkOutcome::kOk;
      case BSON_TYPE_NULL:
        events_.Null();
        return WalkOutcome::kOk;
      case BSON_TYPE_INT32:
        events_.Number(static_cast<double>(bson_iter_int32(&iter)));
        return WalkOutcome::kOk;
      case BSON_TYPE_INT64:
        events_.Number(static_cast<double>(bson_iter_int64(&iter)));
        return WalkOutcome::kOk;
      case BSON_TYPE_DOUBLE:
        Double(bson_iter_double(&iter));
        return WalkOutcome::kOk;
      case BSON_TYPE_OID:
        ObjectId(*bson_iter_oid(&iter));
        return WalkOutcome::kOk;
      case BSON_TYPE_DATE_TIME:
        Date(bson_iter_date_time(&iter));
        return WalkOutcome::kOk;
      case BSON_TYPE_BINARY:
        Binary(iter);
        return WalkOutcome::kOk;
      case BSON_TYPE_DECIMAL128: {
        bson_decimal128_t decimal;
        bson_iter_decimal128(&iter, &decimal);
        char text[BSON_DECIMAL128_STRING];
        bson_decimal128_to_string(&decimal, text);
        TextMap("$numberDecimal", text);
        return WalkOutcome::kOk;
      }
      case BSON_TYPE_TIMESTAMP:
        Timestamp(iter);
        return WalkOutcome::kOk;
      case BSON_TYPE_REGEX:
        Regex(iter);
        return WalkOutcome::kOk;
      case BSON_TYPE_DOCUMENT:
        return Container(iter, false, depth + 1);
      case BSON_TYPE_ARRAY:
        return Container(iter, true, depth + 1);
      case BSON_TYPE_MINKEY:
        NumberMap("$minKey", 1.0);
        return WalkOutcome::kOk;
      case BSON_TYPE_MAXKEY:
        NumberMap("$maxKey", 1.0);
        return WalkOutcome::kOk;
      case BSON_TYPE_UNDEFINED:
        events_.StartObject();
        events_.Key("$undefined");
        events_.Bool(true);
        events_.EndObject();
        return WalkOutcome::kOk;
      case BSON_TYPE_SYMBOL: {
        const char* symbol = bson_iter_symbol(&iter, &size);
        TextMap("$symbol", Text(symbol, size));
        return WalkOutcome::kOk;
      }
      case BSON_TYPE_CODE: {
        const char* code = bson_iter_code(&iter, &size);
        TextMap("$code", Text(code, size));
        return WalkOutcome::kOk;
      }
      case BSON_TYPE_CODEWSCOPE:
        return CodeWithScope(iter, depth);
      case BSON_TYPE_DBPOINTER:
        DbPointer(iter);
        return WalkOutcome::kOk;
      default:
        return WalkOutcome::kCorrupt;
    }
  }

  // A stored text as valid UTF-8, good until the next call.
  std::string_view Text(const char* data, std::size_t size) {
    return Utf8Text(data, size, scratch_);
  }

  // {key: text}, the form of most kinds without a JSON form.
  void TextMap(std::string_view key, std::string_view text) {
    events_.StartObject();
    events_.Key(key);
    events_.String(text);
    events_.EndObject();
  }

  void NumberMap(std::string_view key, double value) {
    events_.StartObject();
    events_.Key(key);
    events_.Number(value);
    events_.EndObject();
  }

  void Double(double value) {
    if (std::isnan(value)) return TextMap("$numberDouble", "NaN");
    if (std::isinf(value)) return TextMap("$numberDouble", value > 0 ? "Infinity" : "-Infinity");
    events_.Number(value);
  }

  void ObjectId(const bson_oid_t& oid) {
    char hex[24];
    PutHex(oid.bytes, sizeof oid.bytes, hex);
    TextMap("$oid", std::string_view(hex, sizeof hex));
  }

  void Date(std::int64_t ms) {
    events_.StartObject();
    events_.Key("$date");
    if (ms < 0 || ms >= kEndOfYear9999Ms) {
      char digits[24];
      const auto written = std::to_chars(digits, digits + sizeof digits, ms);
      TextMap("$numberLong", std::string_view(digits, written.ptr));
    } else {
      char text[kDateTextSize];
      events_.String(std::string_view(text, PutDateText(ms, text)));
    }
    events_.EndObject();
  }

  // Members are told in key order below, which saves the JSON export from
  // sorting them.
  void Binary(const bson_iter_t& iter) {
    const BinaryParts binary = ReadBinary(iter);
    events_.StartObject();
    events_.Key("$binary");
    events_.StartObject();
    events_.Key("base64");
    events_.String(Base64(binary.bytes, binary.size));
    events_.Key("subType");
    events_.String(std::string_view(binary.subtypeHex, sizeof binary.subtypeHex));
    events_.EndObject();
    events_.EndObject();
  }

  void Timestamp(const bson_iter_t& iter) {
    std::uint32_t seconds = 0, increment = 0;
    bson_iter_timestamp(&iter, &seconds, &increment);
    events_.StartObject();
    events_.Key("$timestamp");
    events_.StartObject();
    events_.Key("i");
    events_.Number(static_cast<double>(increment));
    events_.Key("t");
    events_.Number(static_cast<double>(seconds));
    events_.EndObject();
    events_.EndObject();
  }

  // The options are sorted byte by byte (as chars), after their bad bytes
  // are replaced.
  void Regex(const bson_iter_t& iter) {
    const char* options = nullptr;
    const char* pattern = bson_iter_regex(&iter, &options);
    std::string sorted(Text(options, std::strlen(options)));
    std::sort(sorted.begin(), sorted.end());
    events_.StartObject();
    events_.Key("$regularExpression");
    events_.StartObject();
    events_.Key("options");
    events_.String(sorted);
    events_.Key("pattern");
    events_.String(Text(pattern, std::strlen(pattern)));
    events_.EndObject();
    events_.EndObject();
  }

  void DbPointer(const bson_iter_t& iter) {
    std::uint32_t size = 0;
    const char* collection = nullptr;
    const bson_oid_t* oid = nullptr;
    bson_iter_dbpointer(&iter, &size, &collection, &oid);
    events_.StartObject();
    events_.Key("$dbPointer");
    events_.StartObject();
    events_.Key("$id");
    ObjectId(*oid);
    events_.Key("$ref");
    events_.String(Text(collection, size));
    events_.EndObject();
    events_.EndObject();
  }

  // The scope is a document of its own, one level deeper than the map that
  // holds the code.
  WalkOutcome CodeWithScope(const bson_iter_t& iter, int depth) {
    std::uint32_t codeSize = 0, scopeSize = 0;
    const std::uint8_t* scopeBytes = nullptr;
    const char* code = bson_iter_codewscope(&iter, &codeSize, &scopeSize, &scopeBytes);
    bson_iter_t scope;
    if (!bson_iter_init_from_data(&scope, scopeBytes, scopeSize)) return WalkOutcome::kCorrupt;
    events_.StartObject();
    events_.Key("$code");
    events_.String(Text(code, codeSize));
    events_.Key("$scope");
    if (const WalkOutcome told = Fields(scope, false, depth + 1); told != WalkOutcome::kOk)
      return told;
    events_.EndObject();
    return WalkOutcome::kOk;
  }

  Events& events_;
  std::string scratch_;  // a text whose bad bytes were replaced
};

}  // namespace db
