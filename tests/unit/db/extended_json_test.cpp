// Stored documents written as Extended JSON v2 (ExtendedJsonWriter): every
// BSON type and its edge values in both modes and both layouts, stored
// order and duplicate keys, texts that are not UTF-8 or act on a terminal,
// the failures, the blocks handed to the sink and the empty result.
#include "db/extended_json.h"

#include <bson/bson.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "stored_bson.h"

namespace db {
namespace {

// A document of the one field "v" of the given type, its value bytes
// written by hand: for values libbson would not store as they are.
Bytes OneElement(std::uint8_t type, const Bytes& value) {
  Bytes bytes;
  // A BSON length counts itself and the closing zero: 4 bytes of length, 1 of type, 2 for the key
  // "v" and its zero, the value, then 1 for the end. The regex case has 11 value bytes and so
  // stores 19. A wrong sum here would make the writer report a corrupt document instead of testing
  // the value.
  PutInt32(bytes, static_cast<std::uint32_t>(4 + 1 + 2 + value.size() + 1));
  bytes.insert(bytes.end(), {type, 'v', 0});
  bytes.insert(bytes.end(), value.begin(), value.end());
  bytes.push_back(0);
  return bytes;
}

// The decimal keeps its digits and exponent apart, so trailing zeros survive: "-12.50E+10" becomes
// the coefficient -1250 with exponent 8 and is expected back as -1.250E+11, which has the same
// four digits.
void AppendDecimal(bson_t* b, const char* text) {
  bson_decimal128_t decimal;
  bson_decimal128_from_string(text, &decimal);
  bson_append_decimal128(b, "v", -1, &decimal);
}

// The bytes come as a view because they may contain zeros. A plain literal turned into a view ends
// at its first zero, so callers with such bytes give the length as well.
void AppendBinary(bson_t* b, bson_subtype_t subtype, std::string_view bytes) {
  bson_append_binary(b, "v", -1, subtype, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     static_cast<std::uint32_t>(bytes.size()));
}

// What one run of the writer produced. The text is the blocks joined in the order they came, so
// tests of content compare the text and tests of buffering look at the blocks.
struct Written {
  Status status = Status::Ok();
  std::string text;
  std::vector<std::string> blocks;
};

// How a result is laid out: one document per line when lines is true, otherwise one indented JSON
// array. The terminal flag has a default so that the many cases without it can be written with two
// values.
struct Layout {
  ExtendedJsonMode mode;
  bool lines;
  bool terminal = false;
};

// The documents written with the layout, up to and including the first
// failure of Add; Finish only when every Add succeeded.
Written Write(const std::vector<Bytes>& documents, Layout layout) {
  Written out;
  // The sink refers to the local result, which is declared before the writer and so outlives it.
  // Both mode and layout are fixed at construction, hence a new writer for each call.
  ExtendedJsonWriter writer(
      [&out](std::string_view block) {
        // The view is copied into strings of its own, so the recorded blocks do not depend on the
        // writer's buffer once the sink has returned.
        out.blocks.emplace_back(block);
        out.text.append(block);
        return Status::Ok();
      },
      layout.mode, layout.lines, layout.terminal);
  for (const Bytes& bytes : documents) {
    out.status = writer.Add(bytes.data(), bytes.size());
    // Returning here leaves out whatever the writer has not yet handed to the sink, so after a
    // failure the text may lack documents that were added before it.
    if (!out.status.ok()) return out;
  }
  out.status = writer.Finish();
  return out;
}

// What "v" is written as, in each mode and layout. Empty relaxed texts:
// the same as canonical. The indented texts start on the line of the member
// "v", two levels deep.
struct TypeCase {
  // Also becomes the test's name, with characters other than letters and digits turned into
  // underscores. Names must still differ after that, because GoogleTest refuses duplicates.
  const char* name;
  Bytes stored;  // the document {"v": value}
  // The expected texts are views of string literals, which live as long as the program, so copies
  // of a case stay valid after the table is gone.
  std::string_view canonical;
  std::string_view relaxed;
  std::string_view canonicalIndented;
  std::string_view relaxedIndented;
};

// Builds the table when the tests are registered. A new case needs a unique name, the stored
// document and at least both canonical texts; the relaxed ones are given where that mode writes
// something else.
std::vector<TypeCase> KindCases() {
  // Being constexpr, these two can be named inside the lambdas below without a capture.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Doubles keep a decimal point or an exponent, so 1.0 is not taken for an integer. Plain digits
  // run from 1e-6 up to below 1e21 and exponents are used outside: 1e-6 is 0.000001, but 1.5e-7
  // stays as it is. The digits are the shortest that read back as the same double, so
  // 123456789012345678901.0 ends in 680000.0. NaN and the infinities stay wrapped in relaxed mode,
  // since JSON has no number for them.
  return {
      {"double one", Stored([](bson_t* b) { bson_append_double(b, "v", -1, 1.0); }),
       R"({"$numberDouble":"1.0"})", "1.0", R"({
      "$numberDouble": "1.0"
    })",
       "1.0"},
      {"double negative zero", Stored([](bson_t* b) { bson_append_double(b, "v", -1, -0.0); }),
       R"({"$numberDouble":"-0.0"})", "-0.0", R"({
      "$numberDouble": "-0.0"
    })",
       "-0.0"},
      {"double 0.1", Stored([](bson_t* b) { bson_append_double(b, "v", -1, 0.1); }),
       R"({"$numberDouble":"0.1"})", "0.1", R"({
      "$numberDouble": "0.1"
    })",
       "0.1"},
      {"double 1e21", Stored([](bson_t* b) { bson_append_double(b, "v", -1, 1e21); }),
       R"({"$numberDouble":"1e+21"})", "1e+21", R"({
      "$numberDouble": "1e+21"
    })",
       "1e+21"},
      {"double just below 1e21",
       Stored([](bson_t* b) { bson_append_double(b, "v", -1, 123456789012345678901.0); }),
       R"({"$numberDouble":"123456789012345680000.0"})", "123456789012345680000.0", R"({
      "$numberDouble": "123456789012345680000.0"
    })",
       "123456789012345680000.0"},
      {"double 1e-6", Stored([](bson_t* b) { bson_append_double(b, "v", -1, 1e-6); }),
       R"({"$numberDouble":"0.000001"})", "0.000001", R"({
      "$numberDouble": "0.000001"
    })",
       "0.000001"},
      {"double 1.5e-7", Stored([](bson_t* b) { bson_append_double(b, "v", -1, 1.5e-7); }),
       R"({"$numberDouble":"1.5e-7"})", "1.5e-7", R"({
      "$numberDouble": "1.5e-7"
    })",
       "1.5e-7"},
      {"double smallest subnormal",
       Stored([](bson_t* b) { bson_append_double(b, "v", -1, 5e-324); }),
       R"({"$numberDouble":"5e-324"})", "5e-324", R"({
      "$numberDouble": "5e-324"
    })",
       "5e-324"},
      {"double largest", Stored([](bson_t* b) {
         // The negative end of the finite range, so the sign, the 17 digits needed to read the
         // value back exactly and a three-digit exponent appear together.
         bson_append_double(b, "v", -1, -std::numeric_limits<double>::max());
       }),
       R"({"$numberDouble":"-1.7976931348623157e+308"})", "-1.7976931348623157e+308", R"({
      "$numberDouble": "-1.7976931348623157e+308"
    })",
       "-1.7976931348623157e+308"},
      {"double NaN", Stored([](bson_t* b) { bson_append_double(b, "v", -1, kNaN); }),
       R"({"$numberDouble":"NaN"})", "", R"({
      "$numberDouble": "NaN"
    })",
       ""},
      {"double infinity", Stored([](bson_t* b) { bson_append_double(b, "v", -1, kInfinity); }),
       R"({"$numberDouble":"Infinity"})", "", R"({
      "$numberDouble": "Infinity"
    })",
       ""},
      {"double minus infinity",
       Stored([](bson_t* b) { bson_append_double(b, "v", -1, -kInfinity); }),
       R"({"$numberDouble":"-Infinity"})", "", R"({
      "$numberDouble": "-Infinity"
    })",
       ""},
      {"int32 min", Stored([](bson_t* b) { bson_append_int32(b, "v", -1, -2147483647 - 1); }),
       R"({"$numberInt":"-2147483648"})", "-2147483648", R"({
      "$numberInt": "-2147483648"
    })",
       "-2147483648"},
      {"int32 max", Stored([](bson_t* b) { bson_append_int32(b, "v", -1, 2147483647); }),
       R"({"$numberInt":"2147483647"})", "2147483647", R"({
      "$numberInt": "2147483647"
    })",
       "2147483647"},
      {"int64 min", Stored([](bson_t* b) {
         // Relaxed mode writes 64-bit integers as bare numbers over their full range, even beyond
         // 2^53, where a reader that keeps numbers as doubles would lose digits.
         bson_append_int64(b, "v", -1, std::numeric_limits<std::int64_t>::min());
       }),
       R"({"$numberLong":"-9223372036854775808"})", "-9223372036854775808", R"({
      "$numberLong": "-9223372036854775808"
    })",
       "-9223372036854775808"},
      {"int64 max", Stored([](bson_t* b) {
         bson_append_int64(b, "v", -1, std::numeric_limits<std::int64_t>::max());
       }),
       R"({"$numberLong":"9223372036854775807"})", "9223372036854775807", R"({
      "$numberLong": "9223372036854775807"
    })",
       "9223372036854775807"},
      {"int64 zero", Stored([](bson_t* b) { bson_append_int64(b, "v", -1, 0); }),
       R"({"$numberLong":"0"})", "0", R"({
      "$numberLong": "0"
    })",
       "0"},
      {"decimal", Stored([](bson_t* b) { AppendDecimal(b, "-12.50E+10"); }),
       R"({"$numberDecimal":"-1.250E+11"})", "", R"({
      "$numberDecimal": "-1.250E+11"
    })",
       ""},
      {"decimal NaN", Stored([](bson_t* b) { AppendDecimal(b, "NaN"); }),
       R"({"$numberDecimal":"NaN"})", "", R"({
      "$numberDecimal": "NaN"
    })",
       ""},
      {"text with escapes",
       Stored([](bson_t* b) { bson_append_utf8(b, "v", -1, "h\xc3\xa9<l&o>\t\"\\\x01", -1); }),
       "\"h\xc3\xa9\\u003cl\\u0026o\\u003e\\t\\\"\\\\\\u0001\"", "",
       "\"h\xc3\xa9\\u003cl\\u0026o\\u003e\\t\\\"\\\\\\u0001\"", ""},
      {"text not UTF-8",
       Stored([](bson_t* b) { bson_append_utf8(b, "v", -1, "a\xff\xe2\x82", -1); }),
       "\"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", "", "\"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"",
       ""},
      {"empty text", Stored([](bson_t* b) { bson_append_utf8(b, "v", -1, "", 0); }), R"("")", "",
       R"("")", ""},
      {"true", Stored([](bson_t* b) { bson_append_bool(b, "v", -1, true); }), "true", "", "true",
       ""},
      {"false", Stored([](bson_t* b) { bson_append_bool(b, "v", -1, false); }), "false", "",
       "false", ""},
      {"null", Stored([](bson_t* b) { bson_append_null(b, "v", -1); }), "null", "", "null", ""},
      {"object id", Stored([](bson_t* b) {
         // The id is given in upper case and expected in lower case: what is stored is 12 bytes,
         // and the letter case comes from the writer.
         const bson_oid_t oid = Oid("61A0C3E2F1B2A39C4D5E00FF");
         bson_append_oid(b, "v", -1, &oid);
       }),
       R"({"$oid":"61a0c3e2f1b2a39c4d5e00ff"})", "", R"({
      "$oid": "61a0c3e2f1b2a39c4d5e00ff"
    })",
       ""},
      {"date at the epoch", Stored([](bson_t* b) { bson_append_date_time(b, "v", -1, 0); }),
       R"({"$date":{"$numberLong":"0"}})", R"({"$date":"1970-01-01T00:00:00Z"})", R"({
      "$date": {
        "$numberLong": "0"
      }
    })",
       R"({
      "$date": "1970-01-01T00:00:00Z"
    })"},
      {"date just before the epoch",
       Stored([](bson_t* b) { bson_append_date_time(b, "v", -1, -1); }),
       R"({"$date":{"$numberLong":"-1"}})", "", R"({
      "$date": {
        "$numberLong": "-1"
      }
    })",
       ""},
      {"date with milliseconds",
       Stored([](bson_t* b) { bson_append_date_time(b, "v", -1, 951782400120); }),
       R"({"$date":{"$numberLong":"951782400120"}})", R"({"$date":"2000-02-29T00:00:00.120Z"})",
       R"({
      "$date": {
        "$numberLong": "951782400120"
      }
    })",
       R"({
      "$date": "2000-02-29T00:00:00.120Z"
    })"},
      {"date with a few milliseconds",
       Stored([](bson_t* b) { bson_append_date_time(b, "v", -1, 951782400007); }),
       R"({"$date":{"$numberLong":"951782400007"}})", R"({"$date":"2000-02-29T00:00:00.007Z"})",
       R"({
      "$date": {
        "$numberLong": "951782400007"
      }
    })",
       R"({
      "$date": "2000-02-29T00:00:00.007Z"
    })"},
      {"date at the end of 9999",
       Stored([](bson_t* b) { bson_append_date_time(b, "v", -1, 253402300799999); }),
       R"({"$date":{"$numberLong":"253402300799999"}})", R"({"$date":"9999-12-31T23:59:59.999Z"})",
       R"({
      "$date": {
        "$numberLong": "253402300799999"
      }
    })",
       R"({
      "$date": "9999-12-31T23:59:59.999Z"
    })"},
      {"date in 10000",
       Stored([](bson_t* b) { bson_append_date_time(b, "v", -1, 253402300800000); }),
       R"({"$date":{"$numberLong":"253402300800000"}})", "", R"({
      "$date": {
        "$numberLong": "253402300800000"
      }
    })",
       ""},
      {"date earliest", Stored([](bson_t* b) {
         // Relaxed dates are ISO text only from 0 to 253402300799999 milliseconds, that is from
         // 1970 to the end of 9999. One millisecond outside either end, as well as this extreme,
         // keeps the $numberLong form in both modes. Within the range a fraction has three digits
         // and is left out when zero: 120 gives .120, 7 gives .007 and 0 gives none.
         bson_append_date_time(b, "v", -1, std::numeric_limits<std::int64_t>::min());
       }),
       R"({"$date":{"$numberLong":"-9223372036854775808"}})", "", R"({
      "$date": {
        "$numberLong": "-9223372036854775808"
      }
    })",
       ""},
      {"binary subtype 0", Stored([](bson_t* b) {
         // The length 4 is needed because the third byte is zero; without it the view would end
         // after two bytes. Four bytes are one full base64 group and one byte over, hence the two
         // padding signs in //4AAQ==.
         AppendBinary(b, BSON_SUBTYPE_BINARY, {"\xff\xfe\x00\x01", 4});
       }),
       R"({"$binary":{"base64":"//4AAQ==","subType":"00"}})", "", R"({
      "$binary": {
        "base64": "//4AAQ==",
        "subType": "00"
      }
    })",
       ""},
      {"binary UUID", Stored([](bson_t* b) {
         // The first byte is zero, so without the length 16 the view would be empty. The subtype
         // is written as two hexadecimal digits, 04 here and 80 for the user subtype.
         AppendBinary(b, BSON_SUBTYPE_UUID,
                      {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16});
       }),
       R"({"$binary":{"base64":"AAECAwQFBgcICQoLDA0ODw==","subType":"04"}})", "", R"({
      "$binary": {
        "base64": "AAECAwQFBgcICQoLDA0ODw==",
        "subType": "04"
      }
    })",
       ""},
      {"binary user subtype", Stored([](bson_t* b) { AppendBinary(b, BSON_SUBTYPE_USER, "abc"); }),
       R"({"$binary":{"base64":"YWJj","subType":"80"}})", "", R"({
      "$binary": {
        "base64": "YWJj",
        "subType": "80"
      }
    })",
       ""},
      {"binary empty", Stored([](bson_t* b) { AppendBinary(b, BSON_SUBTYPE_BINARY, ""); }),
       R"({"$binary":{"base64":"","subType":"00"}})", "", R"({
      "$binary": {
        "base64": "",
        "subType": "00"
      }
    })",
       ""},
      // The old binary subtype stores the length of its bytes before them;
      // only the bytes are written.
      {"binary old subtype",
       Stored([](bson_t* b) { AppendBinary(b, BSON_SUBTYPE_BINARY_DEPRECATED, "ab"); }),
       R"({"$binary":{"base64":"YWI=","subType":"02"}})", "", R"({
      "$binary": {
        "base64": "YWI=",
        "subType": "02"
      }
    })",
       ""},
      {"undefined", Stored([](bson_t* b) { bson_append_undefined(b, "v", -1); }),
       R"({"$undefined":true})", "", R"({
      "$undefined": true
    })",
       ""},
      // libbson sorts the options it appends: these are stored unsorted.
      {"regex", OneElement(0x0B, {'^', 'a', '<', 'b', '$', 0, 'x', 's', 'm', 'i', 0}),
       R"({"$regularExpression":{"pattern":"^a\u003cb$","options":"xsmi"}})", "", R"({
      "$regularExpression": {
        "pattern": "^a\u003cb$",
        "options": "xsmi"
      }
    })",
       ""},
      {"database pointer", Stored([](bson_t* b) {
         // Both parts of the pointer go under $dbPointer, the collection name first, and the id is
         // wrapped in $oid in relaxed mode too.
         const bson_oid_t oid = Oid("5f1e2d3c4b5a697887766550");
         bson_append_dbpointer(b, "v", -1, "site.things", &oid);
       }),
       R"({"$dbPointer":{"$ref":"site.things","$id":{"$oid":"5f1e2d3c4b5a697887766550"}}})", "",
       R"({
      "$dbPointer": {
        "$ref": "site.things",
        "$id": {
          "$oid": "5f1e2d3c4b5a697887766550"
        }
      }
    })",
       ""},
      {"code", Stored([](bson_t* b) { bson_append_code(b, "v", -1, "a && b"); }),
       R"({"$code":"a \u0026\u0026 b"})", "", R"({
      "$code": "a \u0026\u0026 b"
    })",
       ""},
      {"symbol", Stored([](bson_t* b) { bson_append_symbol(b, "v", -1, "sym", -1); }),
       R"({"$symbol":"sym"})", "", R"({
      "$symbol": "sym"
    })",
       ""},
      {"code with scope", Stored([](bson_t* b) {
         // The scope has y before x to show that its order is kept, and a 64-bit integer to show
         // that the mode reaches inside it: {"$numberLong":"2"} in canonical, 2 in relaxed.
         bson_t* scope = BCON_NEW("y", BCON_INT64(2), "x", "[", BCON_BOOL(false), "]");
         bson_append_code_with_scope(b, "v", -1, "return x;", scope);
         // The append has copied the scope into the document, so it can be freed here.
         bson_destroy(scope);
       }),
       R"({"$code":"return x;","$scope":{"y":{"$numberLong":"2"},"x":[false]}})",
       R"({"$code":"return x;","$scope":{"y":2,"x":[false]}})", R"({
      "$code": "return x;",
      "$scope": {
        "y": {
          "$numberLong": "2"
        },
        "x": [
          false
        ]
      }
    })",
       R"({
      "$code": "return x;",
      "$scope": {
        "y": 2,
        "x": [
          false
        ]
      }
    })"},
      {"code with empty scope", Stored([](bson_t* b) {
         // An empty scope is still written as "$scope":{}, which tells this type apart from plain
         // code without a scope.
         bson_t scope = BSON_INITIALIZER;
         bson_append_code_with_scope(b, "v", -1, "f()", &scope);
       }),
       R"j({"$code":"f()","$scope":{}})j", "", R"j({
      "$code": "f()",
      "$scope": {}
    })j",
       ""},
      {"timestamp", Stored([](bson_t* b) { bson_append_timestamp(b, "v", -1, 4294967295u, 7); }),
       R"({"$timestamp":{"t":4294967295,"i":7}})", "", R"({
      "$timestamp": {
        "t": 4294967295,
        "i": 7
      }
    })",
       ""},
      {"min key", Stored([](bson_t* b) { bson_append_minkey(b, "v", -1); }), R"({"$minKey":1})", "",
       R"({
      "$minKey": 1
    })",
       ""},
      {"max key", Stored([](bson_t* b) { bson_append_maxkey(b, "v", -1); }), R"({"$maxKey":1})", "",
       R"({
      "$maxKey": 1
    })",
       ""},
      {"document", Stored([](bson_t* b) {
         bson_t child;
         // Between begin and end the parent must not be appended to: the child is built in place
         // in the parent's buffer, and its length is settled by the end call.
         bson_append_document_begin(b, "v", -1, &child);
         bson_append_utf8(&child, "s", -1, "x", -1);
         bson_append_int32(&child, "n", -1, 1);
         bson_append_document_end(b, &child);
       }),
       R"({"s":"x","n":{"$numberInt":"1"}})", R"({"s":"x","n":1})", R"({
      "s": "x",
      "n": {
        "$numberInt": "1"
      }
    })",
       R"({
      "s": "x",
      "n": 1
    })"},
      {"array", Stored([](bson_t* b) {
         // Arrays are stored as documents whose keys are "0", "1" and so on. libbson leaves these
         // keys to the caller, and they do not appear in the JSON.
         bson_t child, inner;
         bson_append_array_begin(b, "v", -1, &child);
         bson_append_int32(&child, "0", -1, 3);
         bson_append_utf8(&child, "1", -1, "b", -1);
         bson_append_document_begin(&child, "2", -1, &inner);
         bson_append_null(&inner, "k", -1);
         // The innermost container is closed first, then the array around it; each end call
         // completes the child that was opened last.
         bson_append_document_end(&child, &inner);
         bson_append_array_end(b, &child);
       }),
       R"([{"$numberInt":"3"},"b",{"k":null}])", R"([3,"b",{"k":null}])", R"([
      {
        "$numberInt": "3"
      },
      "b",
      {
        "k": null
      }
    ])",
       R"([
      3,
      "b",
      {
        "k": null
      }
    ])"},
      {"empty document", Stored([](bson_t* b) {
         bson_t child;
         // Ended right after it is begun, so the child has no members. In the indented layout too
         // it is written as {} on the same line, without a break between the braces.
         bson_append_document_begin(b, "v", -1, &child);
         bson_append_document_end(b, &child);
       }),
       "{}", "", "{}", ""},
      {"empty array", Stored([](bson_t* b) {
         bson_t child;
         // The array counterpart of the empty document: [] stays on one line in both layouts.
         bson_append_array_begin(b, "v", -1, &child);
         bson_append_array_end(b, &child);
       }),
       "[]", "", "[]", ""},
  };
}

class ExtendedJsonKind : public testing::TestWithParam<TypeCase> {};

TEST_P(ExtendedJsonKind, WrittenInEachModeAndLayout) {
  const TypeCase& c = GetParam();
  // An empty relaxed text can stand for "same as canonical" because no value is written as
  // nothing; even the empty string is expected as two quotes.
  const auto orCanonical = [](std::string_view relaxed, std::string_view canonical) {
    return std::string(relaxed.empty() ? canonical : relaxed);
  };
  // The case texts cover the value alone, so the surroundings are added here. In the line layout a
  // document ends with a newline. In the array the document is indented by two spaces and its
  // member by four, and no newline follows the closing bracket.
  const struct {
    Layout layout;
    std::string expected;
  } forms[] = {
      {{ExtendedJsonMode::Canonical, true}, "{\"v\":" + std::string(c.canonical) + "}\n"},
      {{ExtendedJsonMode::Relaxed, true}, "{\"v\":" + orCanonical(c.relaxed, c.canonical) + "}\n"},
      {{ExtendedJsonMode::Canonical, false},
       "[\n  {\n    \"v\": " + std::string(c.canonicalIndented) + "\n  }\n]"},
      {{ExtendedJsonMode::Relaxed, false},
       "[\n  {\n    \"v\": " + orCanonical(c.relaxedIndented, c.canonicalIndented) + "\n  }\n]"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(testing::Message() << "relaxed " << (form.layout.mode == ExtendedJsonMode::Relaxed)
                                    << ", lines " << form.layout.lines);
    const Written out = Write({c.stored}, form.layout);
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(out.text, form.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(ExtendedJsonKinds, ExtendedJsonKind, testing::ValuesIn(KindCases()),
                         [](const testing::TestParamInfo<TypeCase>& info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "text not UTF-8" becomes text_not_UTF_8.
                           for (const char c : std::string(info.param.name)) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// Members as a server stores them: not sorted, a key stored twice written
// twice, a key that is not UTF-8 with U+FFFD for its bad byte.
TEST(ExtendedJsonWriter, MembersAsStored) {
  // The keys b, a, b come neither sorted nor unique, and those of the inner document are z, y.
  // Sorting the members or collecting them in a map would change the order or lose one of the two
  // b members.
  const Bytes stored = Stored([](bson_t* b) {
    bson_append_int32(b, "b", -1, 1);
    bson_t child;
    bson_append_document_begin(b, "a", -1, &child);
    bson_append_bool(&child, "z", -1, true);
    bson_append_bool(&child, "y", -1, false);
    bson_append_document_end(b, &child);
    bson_append_utf8(b, "b", -1, "again", -1);
    // The byte ff cannot occur in UTF-8, so it alone is replaced, by ef bf bd, and the k before it
    // stays. The key after this one is valid and is expected unchanged.
    bson_append_int32(b, "k\xff", -1, 2);
    bson_append_null(b, "\xc3\xa9", -1);
  });
  const Written lines = Write({stored}, {ExtendedJsonMode::Relaxed, true});
  ASSERT_TRUE(lines.status.ok()) << lines.status.message();
  EXPECT_EQ(lines.text,
            "{\"b\":1,\"a\":{\"z\":true,\"y\":false},\"b\":\"again\",\"k\xef\xbf\xbd\":2,"
            "\"\xc3\xa9\":null}\n");
  const Written array = Write({stored}, {ExtendedJsonMode::Canonical, false});
  ASSERT_TRUE(array.status.ok()) << array.status.message();
  EXPECT_EQ(array.text,
            "[\n"
            "  {\n"
            "    \"b\": {\n"
            "      \"$numberInt\": \"1\"\n"
            "    },\n"
            "    \"a\": {\n"
            "      \"z\": true,\n"
            "      \"y\": false\n"
            "    },\n"
            "    \"b\": \"again\",\n"
            "    \"k\xef\xbf\xbd\": {\n"
            "      \"$numberInt\": \"2\"\n"
            "    },\n"
            "    \"\xc3\xa9\": null\n"
            "  }\n"
            "]");
}

// Documents one after the other, one of them empty, one with arrays of
// documents inside arrays.
TEST(ExtendedJsonWriter, SeveralDocumentsNested) {
  // The empty document comes first, so the separator after it is tested as well: in the array its
  // {} takes a comma like any other element.
  const std::vector<Bytes> documents = {
      Stored([](bson_t*) {}),
      Stored([](bson_t* b) {
        bson_t* list = BCON_NEW("list", "[", "{", "a", "[", "{", "b", BCON_INT32(1), "}", "{", "}",
                                "]", "}", "[", "]", "]");
        // Copies the fields of the list into the document being built, after which the temporary
        // can be freed.
        bson_concat(b, list);
        bson_destroy(list);
      }),
      Stored([](bson_t* b) { bson_append_null(b, "n", -1); }),
  };
  const Written lines = Write(documents, {ExtendedJsonMode::Relaxed, true});
  ASSERT_TRUE(lines.status.ok()) << lines.status.message();
  EXPECT_EQ(lines.text,
            "{}\n"
            "{\"list\":[{\"a\":[{\"b\":1},{}]},[]]}\n"
            "{\"n\":null}\n");
  const Written array = Write(documents, {ExtendedJsonMode::Canonical, false});
  ASSERT_TRUE(array.status.ok()) << array.status.message();
  EXPECT_EQ(array.text, R"([
  {},
  {
    "list": [
      {
        "a": [
          {
            "b": {
              "$numberInt": "1"
            }
          },
          {}
        ]
      },
      []
    ]
  },
  {
    "n": null
  }
])");
}

// DEL, the C1 controls and the bidi controls are escaped only for a
// terminal, in keys and values alike; the line separator always.
TEST(ExtendedJsonWriter, TerminalEscapes) {
  // The key is U+009B. The value is the letter a, DEL, U+009B, the bidi control U+202E and the
  // line separator U+2028, so one document holds a character of each group, and the key shows that
  // names are treated like values.
  const Bytes stored = Stored([](bson_t* b) {
    bson_append_utf8(b, "\xc2\x9b", -1, "a\x7f\xc2\x9b\xe2\x80\xae\xe2\x80\xa8", -1);
  });
  const struct {
    bool terminal;
    const char* expected;
  } cases[] = {
      {false, "{\"\xc2\x9b\":\"a\x7f\xc2\x9b\xe2\x80\xae\\u2028\"}\n"},
      {true, "{\"\\u009b\":\"a\\u007f\\u009b\\u202e\\u2028\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal);
    const Written out = Write({stored}, {ExtendedJsonMode::Canonical, true, c.terminal});
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(out.text, c.expected);
  }
}

std::string Repeated(std::string_view text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

// 200 levels, counting the document itself and a scope as one more level
// than the document holding the code, are written; 201 fail (below).
TEST(ExtendedJsonWriter, TwoHundredLevelsAreWritten) {
  // The counts come to exactly 200. Documents: 199 wrappers and the innermost {}. Arrays: the
  // outer document, 198 wrappers and the innermost []. Scope: the document holding the code, then
  // 198 wrappers and {} inside the scope. Changing the limit means changing these numbers and the
  // 201-level cases together.
  const struct {
    const char* name;
    Bytes stored;
    std::string expected;
  } cases[] = {
      {"documents", Nested(200, 0x03), Repeated("{\"a\":", 199) + "{}" + Repeated("}", 199) + "\n"},
      {"arrays", Nested(200, 0x04),
       "{\"a\":" + Repeated("[", 198) + "[]" + Repeated("]", 198) + "}\n"},
      {"scope", CodeWithScope(Nested(199, 0x03)),
       "{\"c\":{\"$code\":\"x\",\"$scope\":" + Repeated("{\"a\":", 198) + "{}" +
           Repeated("}", 198) + "}}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Written out = Write({c.stored}, {ExtendedJsonMode::Relaxed, true});
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(out.text, c.expected);
  }
}

// Documents that fail, each between two that do not: the failure is
// reported, nothing of the failed document is left in the text, and the
// documents around it are written as if it had never been added.
TEST(ExtendedJsonWriter, FailedDocumentsLeaveNothing) {
  // Compared with the whole message, so rewording either error in the writer breaks the test
  // below.
  constexpr const char* kCorrupt = "corrupt BSON document";
  constexpr const char* kTooDeep = "BSON document nested more than 200 levels deep";
  const Bytes good = Stored([](bson_t* b) { bson_append_int32(b, "n", -1, 1); });
  // The hand-written lengths are exact unless the length itself is being tested. The text claims
  // 10 bytes where 3 are left, and the nested document claims 40 where 6 are left. The outer
  // length must equal the size given: 20 for 5 bytes fails, and so does 5 for 6 bytes.
  const struct {
    const char* name;
    Bytes bytes;
    const char* error;
  } cases[] = {
      // Its third element has an unknown type (0x77), after two that are written.
      {"unknown type",
       {27, 0, 0, 0, 0x10, 'a', 0, 1, 0, 0, 0, 0x10, 'b', 0,
        2,  0, 0, 0, 0x77, 'c', 0, 0, 0, 0, 0, 0,    0},
       kCorrupt},
      {"nested unknown type",
       {16, 0, 0, 0, 0x03, 'd', 0, 8, 0, 0, 0, 0x77, 'a', 0, 0, 0},
       kCorrupt},
      {"text past the end", {14, 0, 0, 0, 0x02, 's', 0, 10, 0, 0, 0, 'x', 0, 0}, kCorrupt},
      {"nested document past its parent", {13, 0, 0, 0, 0x03, 'd', 0, 40, 0, 0, 0, 0, 0}, kCorrupt},
      {"length beyond the bytes", {20, 0, 0, 0, 0}, kCorrupt},
      {"length short of the bytes", {5, 0, 0, 0, 0, 0}, kCorrupt},
      {"no terminating zero", {5, 0, 0, 0, 1}, kCorrupt},
      {"fewer bytes than a document", {5, 0, 0, 0}, kCorrupt},
      {"corrupt scope", CodeWithScope({8, 0, 0, 0, 0x77, 'a', 0, 0}), kCorrupt},
      {"201 levels of documents", Nested(201, 0x03), kTooDeep},
      {"201 levels of arrays", Nested(201, 0x04), kTooDeep},
      {"201 levels through a scope", CodeWithScope(Nested(200, 0x03)), kTooDeep},
  };
  // With the failure first, the array must still open with its bracket and have no comma before
  // the good document. With the failure in the middle, exactly one comma must stand between the
  // two good ones.
  const struct {
    bool lines;
    const char* one;  // the good document alone
    const char* two;  // twice
  } layouts[] = {
      {true, "{\"n\":1}\n", "{\"n\":1}\n{\"n\":1}\n"},
      {false, "[\n  {\n    \"n\": 1\n  }\n]",
       "[\n  {\n    \"n\": 1\n  },\n  {\n    \"n\": 1\n  }\n]"},
  };
  for (const auto& layout : layouts) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", lines " << layout.lines);
      // Failed first, then one good document; then good, failed, good.
      for (const std::vector<const Bytes*>& order :
           std::vector<std::vector<const Bytes*>>{{&c.bytes, &good}, {&good, &c.bytes, &good}}) {
        std::string text;
        // Built here rather than through Write, which stops at the first failure, while this test
        // goes on adding to the same writer.
        ExtendedJsonWriter writer(
            [&text](std::string_view block) {
              text.append(block);
              return Status::Ok();
            },
            ExtendedJsonMode::Relaxed, layout.lines, false);
        for (const Bytes* bytes : order) {
          const Status added = writer.Add(bytes->data(), bytes->size());
          // The good document is recognised by its address, and success is expected to have an
          // empty message, so one comparison covers both outcomes.
          EXPECT_EQ(added.message(), bytes == &good ? "" : c.error);
        }
        // A rejected document does not spoil the writer: Finish still succeeds and completes the
        // layout.
        ASSERT_TRUE(writer.Finish().ok());
        // The order of two holds one good document, the order of three holds two.
        EXPECT_EQ(text, order.size() == 2 ? layout.one : layout.two);
      }
    }
  }
}

// A document of i and a text of a kilobyte, and its JSON line.
Bytes Kilobyte(int i) {
  bson_t* b = bson_new();
  bson_append_int32(b, "i", -1, i);
  const std::string text(1000, 'x');
  bson_append_utf8(b, "s", -1, text.data(), static_cast<int>(text.size()));
  // The bytes are copied out here because the buffer belongs to the bson_t and is gone after
  // bson_destroy.
  Bytes bytes(bson_get_data(b), bson_get_data(b) + b->len);
  bson_destroy(b);
  return bytes;
}

// Over a mebibyte of text goes to the sink in blocks of about a mebibyte,
// each made of whole documents, which together are the whole text.
TEST(ExtendedJsonWriter, BlocksOfAboutAMebibyte) {
  constexpr int kDocuments = 3000;
  constexpr std::size_t kMebibyte = 1 << 20;
  std::vector<Bytes> documents;
  std::string lines = "";
  // The array is assembled as the writer should do it: the bracket first, a comma before each
  // document but the first, and the closing bracket on a line of its own.
  std::string array = "[";
  for (int i = 0; i < kDocuments; ++i) {
    documents.push_back(Kilobyte(i));
    const std::string n = std::to_string(i);
    const std::string x(1000, 'x');
    lines += "{\"i\":" + n + ",\"s\":\"" + x + "\"}\n";
    array += std::string(i == 0 ? "" : ",") + "\n  {\n    \"i\": " + n + ",\n    \"s\": \"" + x +
             "\"\n  }";
  }
  array += "\n]";
  const struct {
    bool lines;
    // Refers to the strings built above instead of copying about three million characters for each
    // case.
    const std::string& expected;
    std::size_t largestDocument;  // the most text one document adds
  } cases[] = {{true, lines, 1021}, {false, array, 1034}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const Written out = Write(documents, {ExtendedJsonMode::Relaxed, c.lines});
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(out.text, c.expected);
    // 3000 documents of over 1000 characters make close to three mebibytes, so there must be
    // several blocks. This also ensures that the loop below checks at least one.
    ASSERT_GE(out.blocks.size(), 2u);
    // The last block is left out because it holds what remained at Finish and may be of any
    // smaller size. The others must have reached a mebibyte, since a block is handed over once a
    // document brings it to that size.
    for (std::size_t i = 0; i + 1 < out.blocks.size(); ++i) {
      EXPECT_GE(out.blocks[i].size(), kMebibyte) << i;
      EXPECT_LT(out.blocks[i].size(), kMebibyte + c.largestDocument) << i;
    }
  }
}

// An error of the sink is the writer's, from the Add that filled a block
// or from Finish.
TEST(ExtendedJsonWriter, SinkErrorsAreReturned) {
  for (const bool lines : {true, false}) {
    SCOPED_TRACE(lines);
    int calls = 0;
    ExtendedJsonWriter writer(
        [&calls](std::string_view) {
          ++calls;
          return Status::Error("write failed: No space left on device");
        },
        ExtendedJsonMode::Canonical, lines, false);
    Status added = Status::Ok();
    int documents = 0;
    // A little over a thousand of these documents fill a block, so the error should come well
    // before 2000. The limit ends the loop if the writer does not pass the error on.
    while (added.ok() && documents < 2000) {
      const Bytes document = Kilobyte(documents++);
      added = writer.Add(document.data(), document.size());
    }
    EXPECT_EQ(added.message(), "write failed: No space left on device");
    // The sink was called once, for the block that filled up; the many calls of Add before it only
    // gathered text.
    EXPECT_EQ(calls, 1);
    const Bytes last = Kilobyte(documents);
    // The error belongs to the call that met it and is not repeated. This Add succeeds although
    // the sink would fail again, which shows that the full block is not offered a second time.
    EXPECT_TRUE(writer.Add(last.data(), last.size()).ok());
    EXPECT_EQ(writer.Finish().message(), "write failed: No space left on device");
    // Finish hands over the text gathered since the failure, which is the second call, and returns
    // its error.
    EXPECT_EQ(calls, 2);
  }
}

// No documents: no text at all as lines, "[]" as an array.
TEST(ExtendedJsonWriter, EmptyResult) {
  const Written lines = Write({}, {ExtendedJsonMode::Canonical, true});
  ASSERT_TRUE(lines.status.ok()) << lines.status.message();
  // The list of blocks must be empty, not hold one empty block: with nothing to write, the sink is
  // not called.
  EXPECT_EQ(lines.blocks, std::vector<std::string>{});
  const Written array = Write({}, {ExtendedJsonMode::Relaxed, false});
  ASSERT_TRUE(array.status.ok()) << array.status.message();
  // The brackets arrive as one block without the line break that precedes the closing one when
  // there are documents.
  EXPECT_EQ(array.blocks, std::vector<std::string>{"[]"});
}

}  // namespace
}  // namespace db
