/*
 * BSON documents are built with libbson or byte by byte, converted to JSON documents and compared
 * with the relaxed Extended JSON expected, in which every number is a double. A table covers the
 * kinds of value one at a time, and libbson's own output serves as a second reference. Further
 * tests cover duplicated fields, corrupt bytes and the limit on nesting. The last group runs one
 * BsonConverter over many documents and holds it to what DocumentFromBson gives for each alone, so
 * that nothing kept from one document shows in the next.
 */
#include "db/document_from_bson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "stored_bson.h"

namespace db {
namespace {

// Every number of a converted document must be a double, never an integer.
bool NumbersAreDoubles(const Document& value) {
  // The walk goes down through objects and arrays and stops at the first integer. Values that are
  // not numbers, and empty containers, pass.
  if (value.is_number()) return value.is_number_float();
  if (value.is_structured()) {
    for (const Document& child : value) {
      if (!NumbersAreDoubles(child)) return false;
    }
  }
  return true;
}

Document Convert(const Append& append) {
  bson_t* bson = bson_new();
  append(bson);
  Result<Document> document = DocumentFromBson(*bson);
  // The BSON is freed before the result is looked at, so a converted document must not point into
  // it. On failure the caller gets a null Document, which is neither an object nor an array.
  bson_destroy(bson);
  EXPECT_TRUE(document.ok()) << document.status().message();
  return document.ok() ? document.value() : Document();
}

// The name also becomes part of the test's name, so it has to stay unique once its spaces and
// signs have turned into underscores.
struct ValueCase {
  const char* name;
  Append append;      // appends the field "v"
  const char* value;  // what "v" must become, as JSON text
};

// Integers become the nearest double: 9007199254740993 is 2^53 + 1 and turns into
// 9007199254740992, and the largest int64 rounds up to 2^63. Dates from 1970 through 9999 become
// text whose fraction loses its trailing zeros, so 120 ms gives ".12", 5 ms gives ".005" and a
// whole second gives none. Dates outside that span, even by 1 ms, keep their milliseconds as a
// $numberLong string.
const ValueCase kValueCases[] = {
    {"text", [](bson_t* b) { bson_append_utf8(b, "v", -1, "héllo", -1); }, R"("héllo")"},
    {"true", [](bson_t* b) { bson_append_bool(b, "v", -1, true); }, "true"},
    {"false", [](bson_t* b) { bson_append_bool(b, "v", -1, false); }, "false"},
    {"null", [](bson_t* b) { bson_append_null(b, "v", -1); }, "null"},
    {"int32", [](bson_t* b) { bson_append_int32(b, "v", -1, 7); }, "7.0"},
    {"int32 negative", [](bson_t* b) { bson_append_int32(b, "v", -1, -2147483648); },
     "-2147483648.0"},
    {"int64 beyond 2^53", [](bson_t* b) { bson_append_int64(b, "v", -1, 9007199254740993); },
     "9007199254740992.0"},
    {"int64 max",
     [](bson_t* b) { bson_append_int64(b, "v", -1, std::numeric_limits<int64_t>::max()); },
     "9223372036854775808.0"},
    {"double integral", [](bson_t* b) { bson_append_double(b, "v", -1, 7.0); }, "7.0"},
    {"double fraction", [](bson_t* b) { bson_append_double(b, "v", -1, 0.1); }, "0.1"},
    {"double NaN",
     [](bson_t* b) { bson_append_double(b, "v", -1, std::numeric_limits<double>::quiet_NaN()); },
     R"({"$numberDouble": "NaN"})"},
    {"double plus inf",
     [](bson_t* b) { bson_append_double(b, "v", -1, std::numeric_limits<double>::infinity()); },
     R"({"$numberDouble": "Infinity"})"},
    {"double minus inf",
     [](bson_t* b) { bson_append_double(b, "v", -1, -std::numeric_limits<double>::infinity()); },
     R"({"$numberDouble": "-Infinity"})"},
    {"object id",
     [](bson_t* b) {
       // The id is given in capitals to show that the result is in lower case.
       bson_oid_t oid = Oid("61A0C3E2F1B2A39C4D5E00FF");
       bson_append_oid(b, "v", -1, &oid);
     },
     R"({"$oid": "61a0c3e2f1b2a39c4d5e00ff"})"},
    {"date epoch", [](bson_t* b) { bson_append_date_time(b, "v", -1, 0); },
     R"({"$date": "1970-01-01T00:00:00Z"})"},
    {"date 120 ms", [](bson_t* b) { bson_append_date_time(b, "v", -1, 120); },
     R"({"$date": "1970-01-01T00:00:00.12Z"})"},
    {"date 5 ms", [](bson_t* b) { bson_append_date_time(b, "v", -1, 5); },
     R"({"$date": "1970-01-01T00:00:00.005Z"})"},
    {"date leap day", [](bson_t* b) { bson_append_date_time(b, "v", -1, 951782400123); },
     R"({"$date": "2000-02-29T00:00:00.123Z"})"},
    {"date 2024", [](bson_t* b) { bson_append_date_time(b, "v", -1, 1712058440500); },
     R"({"$date": "2024-04-02T11:47:20.5Z"})"},
    {"date last ms of 9999", [](bson_t* b) { bson_append_date_time(b, "v", -1, 253402300799999); },
     R"({"$date": "9999-12-31T23:59:59.999Z"})"},
    {"date year 10000", [](bson_t* b) { bson_append_date_time(b, "v", -1, 253402300800000); },
     R"({"$date": {"$numberLong": "253402300800000"}})"},
    {"date before 1970", [](bson_t* b) { bson_append_date_time(b, "v", -1, -1000); },
     R"({"$date": {"$numberLong": "-1000"}})"},
    {"date -1 ms", [](bson_t* b) { bson_append_date_time(b, "v", -1, -1); },
     R"({"$date": {"$numberLong": "-1"}})"},
    {"binary generic",
     [](bson_t* b) {
       bson_append_binary(b, "v", -1, BSON_SUBTYPE_BINARY,
                          reinterpret_cast<const uint8_t*>("hello"), 5);
     },
     R"({"$binary": {"base64": "aGVsbG8=", "subType": "00"}})"},
    {"binary uuid one padding",
     [](bson_t* b) {
       // Four bytes are one group of three and one byte over, which base64 ends with two padding
       // signs. The leading 0xff 0xfe brings out the "/" of the standard alphabet.
       bson_append_binary(b, "v", -1, BSON_SUBTYPE_UUID,
                          reinterpret_cast<const uint8_t*>("\xff\xfe\x00\x01"), 4);
     },
     R"({"$binary": {"base64": "//4AAQ==", "subType": "04"}})"},
    {"binary user subtype",
     [](bson_t* b) {
       // Three bytes need no padding. The subtype is written as two lower-case hex digits, here
       // with the high bit set.
       bson_append_binary(b, "v", -1, static_cast<bson_subtype_t>(0x8a),
                          reinterpret_cast<const uint8_t*>("abc"), 3);
     },
     R"({"$binary": {"base64": "YWJj", "subType": "8a"}})"},
    {"binary empty",
     [](bson_t* b) { bson_append_binary(b, "v", -1, BSON_SUBTYPE_BINARY, nullptr, 0); },
     R"({"$binary": {"base64": "", "subType": "00"}})"},
    {"decimal",
     [](bson_t* b) {
       bson_decimal128_t decimal;
       // The digits 1250 with exponent 8 come back as -1.250E+11. The value is the same, and the
       // trailing zero has to survive because it is part of a decimal's precision.
       bson_decimal128_from_string("-12.50E+10", &decimal);
       bson_append_decimal128(b, "v", -1, &decimal);
     },
     R"({"$numberDecimal": "-1.250E+11"})"},
    {"decimal small",
     [](bson_t* b) {
       bson_decimal128_t decimal;
       bson_decimal128_from_string("0.001", &decimal);
       bson_append_decimal128(b, "v", -1, &decimal);
     },
     R"({"$numberDecimal": "0.001"})"},
    {"timestamp", [](bson_t* b) { bson_append_timestamp(b, "v", -1, 4294967295u, 7); },
     R"({"$timestamp": {"t": 4294967295.0, "i": 7.0}})"},
    {"regex options sorted", [](bson_t* b) { bson_append_regex(b, "v", -1, "^a.b$", "xsmi"); },
     R"({"$regularExpression": {"pattern": "^a.b$", "options": "imsx"}})"},
    {"regex no options", [](bson_t* b) { bson_append_regex(b, "v", -1, "x", ""); },
     R"({"$regularExpression": {"pattern": "x", "options": ""}})"},
    {"embedded document",
     [](bson_t* b) {
       bson_t child;
       bson_append_document_begin(b, "v", -1, &child);
       bson_append_int32(&child, "n", -1, 1);
       bson_append_utf8(&child, "s", -1, "x", -1);
       bson_append_document_end(b, &child);
     },
     R"({"n": 1.0, "s": "x"})"},
    {"array keeps order",
     [](bson_t* b) {
       // libbson does not number the elements of an array opened this way, so the keys "0", "1"
       // and "2" are written by hand.
       bson_t child;
       bson_append_array_begin(b, "v", -1, &child);
       bson_append_int32(&child, "0", -1, 3);
       bson_append_utf8(&child, "1", -1, "b", -1);
       bson_append_null(&child, "2", -1);
       bson_append_array_end(b, &child);
     },
     R"([3.0, "b", null])"},
    {"empty document and array",
     [](bson_t* b) {
       // inner is used twice, which is allowed because the array is closed before the document is
       // opened. An empty list and an empty map have to stay different kinds.
       bson_t child;
       bson_append_document_begin(b, "v", -1, &child);
       bson_t inner;
       bson_append_array_begin(&child, "a", -1, &inner);
       bson_append_array_end(&child, &inner);
       bson_append_document_begin(&child, "d", -1, &inner);
       bson_append_document_end(&child, &inner);
       bson_append_document_end(b, &child);
     },
     R"({"a": [], "d": {}})"},
    {"min key", [](bson_t* b) { bson_append_minkey(b, "v", -1); }, R"({"$minKey": 1.0})"},
    {"max key", [](bson_t* b) { bson_append_maxkey(b, "v", -1); }, R"({"$maxKey": 1.0})"},
    {"undefined", [](bson_t* b) { bson_append_undefined(b, "v", -1); }, R"({"$undefined": true})"},
    {"symbol", [](bson_t* b) { bson_append_symbol(b, "v", -1, "sym", -1); },
     R"({"$symbol": "sym"})"},
    {"code", [](bson_t* b) { bson_append_code(b, "v", -1, "return 1;"); },
     R"({"$code": "return 1;"})"},
    {"code with scope",
     [](bson_t* b) {
       // Appending copies the scope, so it can be destroyed right after. Its int64 2 has to come
       // out as 2.0, like a number outside a scope.
       bson_t* scope = BCON_NEW("x", BCON_INT64(2));
       bson_append_code_with_scope(b, "v", -1, "return x;", scope);
       bson_destroy(scope);
     },
     R"({"$code": "return x;", "$scope": {"x": 2.0}})"},
    {"database pointer",
     [](bson_t* b) {
       bson_oid_t oid = Oid("5f1e2d3c4b5a697887766550");
       bson_append_dbpointer(b, "v", -1, "site", &oid);
     },
     R"({"$dbPointer": {"$ref": "site", "$id": {"$oid": "5f1e2d3c4b5a697887766550"}}})"},
    {"invalid UTF-8 becomes U+FFFD per byte",
     [](bson_t* b) {
       // Each invalid byte gives one U+FFFD: 0xff gives one, the cut-off sequence e2 82 two, and
       // the encoded surrogate ed a0 80 three. The literal is split because "b" and "c" are hex
       // digits and would otherwise be read as part of the escape before them.
       bson_append_utf8(b, "v", -1,
                        "a\xff"
                        "b\xe2\x82"
                        "c\xed\xa0\x80",
                        -1);
     },
     "\"a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD\xEF\xBF\xBD"
     "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    {"four-byte UTF-8 kept",
     [](bson_t* b) { bson_append_utf8(b, "v", -1, "\xf0\x9f\x98\x80", -1); },
     "\"\xf0\x9f\x98\x80\""},
};

class ValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueTest, ConvertsAsRelaxedExtendedJson) {
  const ValueCase& c = GetParam();
  Document document = Convert(c.append);
  ASSERT_TRUE(document.is_object());
  ASSERT_EQ(document.size(), 1u) << document.dump();
  EXPECT_EQ(document["v"], Document::parse(c.value)) << document.dump();
  // The comparison above treats 7 and 7.0 as equal, so it would let an integer through; this check
  // does not.
  EXPECT_TRUE(NumbersAreDoubles(document)) << document.dump();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "int64 beyond 2^53" becomes "int64_beyond_2_53". The cast matters
                             // because isalnum is undefined for a negative char.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// libbson's own relaxed Extended JSON, read back with numbers as doubles,
// is the reference for the rarer kinds.
Document WithDoubles(const Document& value) {
  // Only JSON numbers change. Numbers held as text, such as the one in $numberDecimal, are strings
  // and pass through as they are.
  if (value.is_number()) return Document(value.get<double>());
  if (value.is_object()) {
    Document out = Document::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = WithDoubles(*it);
    return out;
  }
  if (value.is_array()) {
    Document out = Document::array();
    for (const Document& element : value) out.push_back(WithDoubles(element));
    return out;
  }
  return value;
}

TEST(DocumentFromBson, MatchesLibbsonRelaxedExtendedJsonForRareKinds) {
  bson_oid_t oid = Oid("5f1e2d3c4b5a697887766550");
  bson_t* scope = BCON_NEW("x", BCON_INT32(2), "y", "[", BCON_UTF8("z"), "]");
  bson_decimal128_t decimal;
  // The many digits and the very large exponent would show any rounding on the way to text.
  bson_decimal128_from_string("1.000000000000000000000000000000001E+6144", &decimal);
  bson_t* b = bson_new();
  bson_append_oid(b, "oid", -1, &oid);
  bson_append_minkey(b, "min", -1);
  bson_append_maxkey(b, "max", -1);
  bson_append_undefined(b, "undef", -1);
  bson_append_symbol(b, "sym", -1, "s", -1);
  bson_append_code(b, "code", -1, "f()");
  bson_append_code_with_scope(b, "scoped", -1, "g()", scope);
  bson_append_dbpointer(b, "ptr", -1, "coll", &oid);
  bson_append_timestamp(b, "ts", -1, 12, 34);
  bson_append_binary(b, "bin", -1, BSON_SUBTYPE_MD5, reinterpret_cast<const uint8_t*>("xyz!"), 4);
  bson_append_decimal128(b, "dec", -1, &decimal);
  // This is below 2^53, so the double holds it exactly and the comparison loses nothing.
  bson_append_int64(b, "big", -1, 1234567890123);
  // This is one day before 1970, where the reference also writes the milliseconds as a $numberLong
  // string.
  bson_append_date_time(b, "old", -1, -86400000);

  char* text = bson_as_relaxed_extended_json(b, nullptr);
  // The text belongs to libbson and is parsed into a document of its own before bson_free releases
  // it.
  Document expected = WithDoubles(Document::parse(text));
  bson_free(text);
  Result<Document> converted = DocumentFromBson(*b);
  bson_destroy(b);
  bson_destroy(scope);
  ASSERT_TRUE(converted.ok());
  EXPECT_EQ(converted.value(), expected) << converted.value().dump();
}

// libbson appends a second "a" without complaint, so the bytes hold both. The later 2 has to
// replace the 1, and the field between them stays.
TEST(DocumentFromBson, LastOfDuplicatedFieldsWins) {
  Document document = Convert([](bson_t* b) {
    bson_append_int32(b, "a", -1, 1);
    bson_append_utf8(b, "b", -1, "kept", -1);
    bson_append_int32(b, "a", -1, 2);
  });
  EXPECT_EQ(document, Document::parse(R"({"a": 2.0, "b": "kept"})"));
}

TEST(DocumentFromBson, EmptyDocumentIsEmptyObject) {
  Document document = Convert([](bson_t*) {});
  EXPECT_TRUE(document.is_object());
  EXPECT_TRUE(document.empty());
}

TEST(DocumentFromBson, InvalidUtf8InKeyIsReplaced) {
  // 0xc3 opens a two-byte sequence that the key ends without completing, so this one byte is
  // replaced, as it would be in a value.
  Document document = Convert([](bson_t* b) { bson_append_int32(b, "k\xc3", -1, 1); });
  EXPECT_EQ(document, Document::parse("{\"k\xEF\xBF\xBD\": 1.0}"));
}

TEST(DocumentFromBson, CorruptDocumentFails) {
  const std::vector<std::vector<uint8_t>> corrupt = {
      // An element of an unknown type (0x77), at the top and nested.
      {8, 0, 0, 0, 0x77, 'a', 0, 0},
      {16, 0, 0, 0, 0x03, 'd', 0, 8, 0, 0, 0, 0x77, 'a', 0, 0, 0},
      // A text longer than the document.
      {14, 0, 0, 0, 0x02, 's', 0, 10, 0, 0, 0, 'x', 0, 0},
      // A text whose last byte is not its terminating zero.
      {14, 0, 0, 0, 0x02, 's', 0, 2, 0, 0, 0, 'x', 'y', 0},
      // A nested document whose length runs past its parent.
      {13, 0, 0, 0, 0x03, 'd', 0, 40, 0, 0, 0, 0, 0},
  };
  for (const std::vector<uint8_t>& bytes : corrupt) {
    bson_t document;
    // The outer length of each example matches its number of bytes and the last byte is zero, so
    // bson_init_static accepts it. The fault lies deeper, and the conversion has to find it.
    ASSERT_TRUE(bson_init_static(&document, bytes.data(), bytes.size()));
    Result<Document> converted = DocumentFromBson(document);
    ASSERT_FALSE(converted.ok()) << converted.value().dump();
    EXPECT_EQ(converted.status().message(), "corrupt BSON document");
  }
}

TEST(DocumentFromBson, NestingIsBoundedAt200Levels) {
  struct Case {
    size_t levels;
    uint8_t kind;
    bool converts;
  };
  // The last cases are deep enough to overflow the stack of an unbounded walk.
  const Case cases[] = {{200, 0x03, true},  {200, 0x04, true},     {201, 0x03, false},
                        {201, 0x04, false}, {500000, 0x03, false}, {500000, 0x04, false}};
  for (const Case& c : cases) {
    // The assertions sit in a loop, so the trace says which case failed. int{c.kind} prints the
    // kind as a number, where a uint8_t would be printed as a character.
    SCOPED_TRACE(testing::Message() << c.levels << " levels of kind " << int{c.kind});
    std::vector<uint8_t> bytes = Nested(c.levels, c.kind);
    bson_t document;
    ASSERT_TRUE(bson_init_static(&document, bytes.data(), bytes.size()));
    Result<Document> converted = DocumentFromBson(document);
    if (c.converts) {
      ASSERT_TRUE(converted.ok()) << converted.status().message();
      const Document* inner = &converted.value();
      // The outermost document is level 1, so 200 levels take 199 steps to the innermost, which
      // must be empty. Each step follows "a" in a map or the first element of a list, so one walk
      // serves both kinds.
      for (size_t level = 1; level < c.levels; ++level) {
        ASSERT_EQ(inner->size(), 1u);
        inner = inner->is_object() ? &(*inner)["a"] : &(*inner)[0];
      }
      EXPECT_TRUE(inner->empty());
    } else {
      ASSERT_FALSE(converted.ok());
      EXPECT_EQ(converted.status().message(), "BSON document nested more than 200 levels deep");
    }
  }
}

// A scope is a document one level below the one that holds the code.
TEST(DocumentFromBson, NestingThroughAScopeIsBoundedAt200Levels) {
  // The document holding the code is level 1 and the scope adds 199, which makes exactly 200.
  // Below, a scope of 200 levels makes 201 and has to fail.
  const Bytes deepest = CodeWithScope(Nested(199, 0x03));
  bson_t document;
  ASSERT_TRUE(bson_init_static(&document, deepest.data(), deepest.size()));
  Result<Document> converted = DocumentFromBson(document);
  ASSERT_TRUE(converted.ok()) << converted.status().message();
  const Document* inner = &converted.value().at("c").at("$scope");
  // The scope itself is the first of its 199 levels, so 198 steps reach the innermost one.
  for (std::size_t level = 1; level < 199; ++level) inner = &inner->at("a");
  EXPECT_EQ(*inner, Document::object());

  const Bytes tooDeep = CodeWithScope(Nested(200, 0x03));
  ASSERT_TRUE(bson_init_static(&document, tooDeep.data(), tooDeep.size()));
  converted = DocumentFromBson(document);
  ASSERT_FALSE(converted.ok());
  EXPECT_EQ(converted.status().message(), "BSON document nested more than 200 levels deep");
}

}  // namespace
}  // namespace db

namespace db {
namespace {

// Documents that leave a converter's gathering space in every state: nested
// maps and lists, a map far larger than the space it keeps, and a document
// that fails half way through, leaving what it had gathered behind.
std::vector<std::vector<uint8_t>> MixedDocuments() {
  std::vector<std::vector<uint8_t>> documents;
  // The bytes are copied into a vector of their own, since destroying the bson_t frees the buffer
  // they were read from.
  const auto add = [&documents](auto append) {
    bson_t* b = bson_new();
    append(b);
    documents.emplace_back(bson_get_data(b), bson_get_data(b) + b->len);
    bson_destroy(b);
  };
  // The fields come as z, m, a and, inside m, as y, l, so neither map arrives in the order of its
  // names.
  add([](bson_t* b) {
    bson_t inner, list;
    bson_append_utf8(b, "z", -1, "last", -1);
    bson_append_document_begin(b, "m", -1, &inner);
    bson_append_int32(&inner, "y", -1, 1);
    bson_append_array_begin(&inner, "l", -1, &list);
    bson_append_utf8(&list, "0", -1, "x", -1);
    bson_append_bool(&list, "1", -1, true);
    bson_append_array_end(&inner, &list);
    bson_append_document_end(b, &inner);
    bson_append_int32(b, "a", -1, 2);
  });
  add([](bson_t* b) {
    for (int i = 0; i < 3000; ++i) {
      // The names run downwards while the values run upwards: "k2999" is written first with 0 and
      // "k0" last with 2999.
      bson_append_int32(b, ("k" + std::to_string(2999 - i)).c_str(), -1, i);
    }
  });
  // Its third element has an unknown type (0x77).
  documents.push_back({27, 0, 0, 0, 0x10, 'a', 0, 1, 0, 0, 0, 0x10, 'b', 0,
                       2,  0, 0, 0, 0x77, 'c', 0, 0, 0, 0, 0, 0,    0});
  // This comes straight after the document that fails, so fields left over from it would show up
  // here as extra members.
  add([](bson_t* b) { bson_append_utf8(b, "after", -1, "the failure", -1); });
  // An empty document has nothing of its own to cover up leftovers.
  add([](bson_t*) {});
  return documents;
}

TEST(BsonConverter, GivesWhatDocumentFromBsonGivesDocumentAfterDocument) {
  const std::vector<std::vector<uint8_t>> documents = MixedDocuments();
  BsonConverter converter;
  // One converter handles the whole list twice. In the second pass even the first document meets a
  // converter that has already seen the large map and the failure.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::vector<uint8_t>& bytes : documents) {
      bson_t document;
      ASSERT_TRUE(bson_init_static(&document, bytes.data(), bytes.size()));
      Result<Document> again = converter.Convert(document);
      // This call shares nothing with converter and so serves as the reference, for the error
      // messages as well as for the values.
      Result<Document> alone = DocumentFromBson(document);
      ASSERT_EQ(again.ok(), alone.ok());
      if (again.ok()) {
        EXPECT_EQ(again.value(), alone.value());
      } else {
        EXPECT_EQ(again.status().message(), alone.status().message());
      }
    }
  }
}

TEST(BsonConverter, ConvertsEveryMemberOfALargeMap) {
  const std::vector<std::vector<uint8_t>> documents = MixedDocuments();
  bson_t large;
  // Index 1 is the 3000-member map, so this test depends on the order in which MixedDocuments adds
  // its documents.
  ASSERT_TRUE(bson_init_static(&large, documents[1].data(), documents[1].size()));
  // The converter is a temporary that is gone after this statement, so the result must not lean on
  // any space it kept.
  Result<Document> converted = BsonConverter().Convert(large);
  ASSERT_TRUE(converted.ok());
  ASSERT_EQ(converted.value().size(), 3000u);
  // The pair for "k0" was written last and the one for "k2999" first, so these two check both ends
  // of the map.
  EXPECT_EQ(converted.value()["k0"], Document(2999.0));
  EXPECT_EQ(converted.value()["k2999"], Document(0.0));
}

// Release empties a map or list however deeply it is nested but keeps its kind: a map ends as {}
// and a list as [], not as null. A value that is neither, such as a text, is left as it was.
TEST(BsonConverter, ReleaseLeavesAnEmptyMapOrList) {
  BsonConverter converter;
  Document map = {{"a", {{"b", Document::array({1, {{"c", "x"}}})}}}, {"d", "y"}};
  converter.Release(map);
  EXPECT_EQ(map, Document::object());
  Document list = Document::array({Document::array({Document::object()}), 2});
  converter.Release(list);
  EXPECT_EQ(list, Document::array());
  Document text = "kept";
  converter.Release(text);
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace db
