// Stored documents told as events (EmitBsonEvents) and written by the JSON
// export: the text of every kind of BSON value, fields stored out of order
// and twice, the failures; and, document by document, the same text and the
// same errors as converting to a Document and writing that.
#include "db/bson_events.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "db/document_from_bson.h"
#include "render/json_writer.h"
#include "stored_bson.h"

namespace db {
namespace {

// A bson_t over bytes, which must outlive it.
bson_t View(const Bytes& bytes) {
  bson_t bson;
  EXPECT_TRUE(bson_init_static(&bson, bytes.data(), bytes.size()));
  return bson;
}

struct Exported {
  Status status = Status::Ok();
  std::string text;
};

// The export of the documents told as events, or the first failure.
Exported ExportByEvents(const std::vector<Bytes>& documents, bool terminal = false) {
  Exported out;
  render::JsonArrayWriter writer(
      [&out](std::string_view block) {
        out.text.append(block);
        return Status::Ok();
      },
      terminal);
  for (const Bytes& bytes : documents) {
    const bson_t bson = View(bytes);
    out.status = writer.AddEvents(
        [&bson](render::ValueEvents& events) { return EmitBsonEvents(bson, events); });
    if (!out.status.ok()) return out;
  }
  out.status = writer.Finish();
  return out;
}

// The export as it was made before events: each document converted, then
// written.
Exported ExportByDocuments(const std::vector<Bytes>& documents, bool terminal = false) {
  Exported out;
  render::JsonArrayWriter writer(
      [&out](std::string_view block) {
        out.text.append(block);
        return Status::Ok();
      },
      terminal);
  BsonConverter converter;
  for (const Bytes& bytes : documents) {
    const bson_t bson = View(bytes);
    Result<Document> document = converter.Convert(bson);
    if (!document.ok()) {
      out.status = document.status();
      return out;
    }
    out.status = writer.Add(document.value());
    if (!out.status.ok()) return out;
  }
  out.status = writer.Finish();
  return out;
}

struct KindCase {
  const char* name;
  Append append;      // appends the field "v"
  const char* value;  // how "v" is written, its first line indented two levels
};

const KindCase kKindCases[] = {
    {"text", [](bson_t* b) { bson_append_utf8(b, "v", -1, "h\xc3\xa9<llo>", -1); },
     "\"h\xc3\xa9\\u003cllo\\u003e\""},
    {"bad UTF-8", [](bson_t* b) { bson_append_utf8(b, "v", -1, "a\xff\xe2\x82", -1); },
     "\"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    {"true", [](bson_t* b) { bson_append_bool(b, "v", -1, true); }, "true"},
    {"null", [](bson_t* b) { bson_append_null(b, "v", -1); }, "null"},
    {"int32", [](bson_t* b) { bson_append_int32(b, "v", -1, -2147483647 - 1); }, "-2147483648"},
    {"int64 beyond 2^53", [](bson_t* b) { bson_append_int64(b, "v", -1, 9007199254740993); },
     "9007199254740992"},
    {"int64 max",
     [](bson_t* b) { bson_append_int64(b, "v", -1, std::numeric_limits<std::int64_t>::max()); },
     "9223372036854776000"},
    {"double", [](bson_t* b) { bson_append_double(b, "v", -1, 0.1); }, "0.1"},
    {"double negative zero", [](bson_t* b) { bson_append_double(b, "v", -1, -0.0); }, "-0"},
    {"double NaN",
     [](bson_t* b) { bson_append_double(b, "v", -1, std::numeric_limits<double>::quiet_NaN()); },
     "{\n      \"$numberDouble\": \"NaN\"\n    }"},
    {"double minus infinity",
     [](bson_t* b) { bson_append_double(b, "v", -1, -std::numeric_limits<double>::infinity()); },
     "{\n      \"$numberDouble\": \"-Infinity\"\n    }"},
    {"object id",
     [](bson_t* b) {
       const bson_oid_t oid = Oid("61A0C3E2F1B2A39C4D5E00FF");
       bson_append_oid(b, "v", -1, &oid);
     },
     "{\n      \"$oid\": \"61a0c3e2f1b2a39c4d5e00ff\"\n    }"},
    {"date with milliseconds", [](bson_t* b) { bson_append_date_time(b, "v", -1, 951782400120); },
     "{\n      \"$date\": \"2000-02-29T00:00:00.12Z\"\n    }"},
    {"date before 1970", [](bson_t* b) { bson_append_date_time(b, "v", -1, -1000); },
     "{\n      \"$date\": {\n        \"$numberLong\": \"-1000\"\n      }\n    }"},
    {"binary",
     [](bson_t* b) {
       bson_append_binary(b, "v", -1, static_cast<bson_subtype_t>(0x8a),
                          reinterpret_cast<const std::uint8_t*>("\xff\xfe\x00\x01"), 4);
     },
     "{\n      \"$binary\": {\n        \"base64\": \"//4AAQ==\",\n"
     "        \"subType\": \"8a\"\n      }\n    }"},
    {"decimal",
     [](bson_t* b) {
       bson_decimal128_t decimal;
       bson_decimal128_from_string("-12.50E+10", &decimal);
       bson_append_decimal128(b, "v", -1, &decimal);
     },
     "{\n      \"$numberDecimal\": \"-1.250E+11\"\n    }"},
    {"timestamp", [](bson_t* b) { bson_append_timestamp(b, "v", -1, 4294967295u, 7); },
     "{\n      \"$timestamp\": {\n        \"i\": 7,\n        \"t\": 4294967295\n      }\n    }"},
    {"regex", [](bson_t* b) { bson_append_regex(b, "v", -1, "^a<b$", "xsmi"); },
     "{\n      \"$regularExpression\": {\n        \"options\": \"imsx\",\n"
     "        \"pattern\": \"^a\\u003cb$\"\n      }\n    }"},
    {"document out of order",
     [](bson_t* b) {
       bson_t child;
       bson_append_document_begin(b, "v", -1, &child);
       bson_append_utf8(&child, "s", -1, "x", -1);
       bson_append_int32(&child, "n", -1, 1);
       bson_append_document_end(b, &child);
     },
     "{\n      \"n\": 1,\n      \"s\": \"x\"\n    }"},
    {"array keeps order",
     [](bson_t* b) {
       bson_t child;
       bson_append_array_begin(b, "v", -1, &child);
       bson_append_int32(&child, "0", -1, 3);
       bson_append_utf8(&child, "1", -1, "b", -1);
       bson_append_array_end(b, &child);
     },
     "[\n      3,\n      \"b\"\n    ]"},
    {"empty document",
     [](bson_t* b) {
       bson_t child;
       bson_append_document_begin(b, "v", -1, &child);
       bson_append_document_end(b, &child);
     },
     "{}"},
    {"empty array",
     [](bson_t* b) {
       bson_t child;
       bson_append_array_begin(b, "v", -1, &child);
       bson_append_array_end(b, &child);
     },
     "[]"},
    {"min key", [](bson_t* b) { bson_append_minkey(b, "v", -1); },
     "{\n      \"$minKey\": 1\n    }"},
    {"max key", [](bson_t* b) { bson_append_maxkey(b, "v", -1); },
     "{\n      \"$maxKey\": 1\n    }"},
    {"undefined", [](bson_t* b) { bson_append_undefined(b, "v", -1); },
     "{\n      \"$undefined\": true\n    }"},
    {"symbol", [](bson_t* b) { bson_append_symbol(b, "v", -1, "sym", -1); },
     "{\n      \"$symbol\": \"sym\"\n    }"},
    {"code", [](bson_t* b) { bson_append_code(b, "v", -1, "a && b"); },
     "{\n      \"$code\": \"a \\u0026\\u0026 b\"\n    }"},
    {"code with scope",
     [](bson_t* b) {
       bson_t* scope = BCON_NEW("y", BCON_INT64(2), "x", "[", BCON_BOOL(false), "]");
       bson_append_code_with_scope(b, "v", -1, "return x;", scope);
       bson_destroy(scope);
     },
     "{\n      \"$code\": \"return x;\",\n      \"$scope\": {\n        \"x\": [\n"
     "          false\n        ],\n        \"y\": 2\n      }\n    }"},
    {"database pointer",
     [](bson_t* b) {
       const bson_oid_t oid = Oid("5f1e2d3c4b5a697887766550");
       bson_append_dbpointer(b, "v", -1, "site", &oid);
     },
     "{\n      \"$dbPointer\": {\n        \"$id\": {\n"
     "          \"$oid\": \"5f1e2d3c4b5a697887766550\"\n        },\n"
     "        \"$ref\": \"site\"\n      }\n    }"},
};

class KindTest : public testing::TestWithParam<KindCase> {};

TEST_P(KindTest, WrittenAsRelaxedExtendedJson) {
  const Exported out = ExportByEvents({Stored(GetParam().append)});
  ASSERT_TRUE(out.status.ok()) << out.status.message();
  EXPECT_EQ(out.text, std::string("[\n  {\n    \"v\": ") + GetParam().value + "\n  }\n]");
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindCase>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// Fields as a server stores them, in insertion order and a name twice: in
// the order of the unsigned bytes of the names, the last of a name kept.
// Names that differ only in bytes that are not UTF-8 become one name.
TEST(EmitBsonEvents, FieldsInNameOrderLastOfANameKept) {
  const Bytes stored = Stored([](bson_t* b) {
    bson_append_int32(b, "z", -1, 1);
    bson_append_utf8(b, "\xc3\xa9", -1, "e acute", -1);
    bson_append_int32(b, "a", -1, 2);
    bson_append_int32(b, "Z", -1, 3);
    bson_append_int32(b, "k\xff", -1, 4);
    bson_t child;
    bson_append_document_begin(b, "a", -1, &child);
    bson_append_bool(&child, "y", -1, true);
    bson_append_bool(&child, "x", -1, false);
    bson_append_document_end(b, &child);
    bson_append_int32(b, "k\xfe", -1, 5);
  });
  const Exported out = ExportByEvents({stored});
  ASSERT_TRUE(out.status.ok()) << out.status.message();
  EXPECT_EQ(out.text,
            "[\n"
            "  {\n"
            "    \"Z\": 3,\n"
            "    \"a\": {\n"
            "      \"x\": false,\n"
            "      \"y\": true\n"
            "    },\n"
            "    \"k\xef\xbf\xbd\": 5,\n"
            "    \"z\": 1,\n"
            "    \"\xc3\xa9\": \"e acute\"\n"
            "  }\n"
            "]");
}

// Documents that fail, each between two that do not: the failure is the
// conversion's, and nothing of the failed document is left in the text.
TEST(EmitBsonEvents, FailuresAsTheConversionsAndNothingLeftOfThem) {
  const Bytes before = Stored([](bson_t* b) { bson_append_int32(b, "n", -1, 1); });
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  const Case cases[] = {
      // Its third element has an unknown type (0x77), after two that are told.
      {"unknown type",
       {27, 0, 0, 0, 0x10, 'a', 0, 1, 0, 0, 0, 0x10, 'b', 0,
        2,  0, 0, 0, 0x77, 'c', 0, 0, 0, 0, 0, 0,    0},
       "corrupt BSON document"},
      {"nested unknown type",
       {16, 0, 0, 0, 0x03, 'd', 0, 8, 0, 0, 0, 0x77, 'a', 0, 0, 0},
       "corrupt BSON document"},
      {"text past the end",
       {14, 0, 0, 0, 0x02, 's', 0, 10, 0, 0, 0, 'x', 0, 0},
       "corrupt BSON document"},
      {"nested document past its parent",
       {13, 0, 0, 0, 0x03, 'd', 0, 40, 0, 0, 0, 0, 0},
       "corrupt BSON document"},
      {"201 levels of documents", Nested(201, 0x03),
       "BSON document nested more than 200 levels deep"},
      {"201 levels of arrays", Nested(201, 0x04), "BSON document nested more than 200 levels deep"},
      // A scope is a document one level below the one holding the code.
      {"201 levels through a scope", CodeWithScope(Nested(200, 0x03)),
       "BSON document nested more than 200 levels deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Exported out = ExportByEvents({before, c.bytes});
    EXPECT_EQ(out.status.message(), c.error);
    // What was written stays as it was before the failed document.
    EXPECT_EQ(out.text, "");
    Exported around;
    render::JsonArrayWriter writer([&around](std::string_view block) {
      around.text.append(block);
      return Status::Ok();
    });
    for (const Bytes* bytes : {&before, &c.bytes, &before}) {
      const bson_t bson = View(*bytes);
      (void)writer.AddEvents(
          [&bson](render::ValueEvents& events) { return EmitBsonEvents(bson, events); });
    }
    ASSERT_TRUE(writer.Finish().ok());
    EXPECT_EQ(around.text, "[\n  {\n    \"n\": 1\n  },\n  {\n    \"n\": 1\n  }\n]");
  }
}

TEST(EmitBsonEvents, TwoHundredLevelsAreTold) {
  const Exported out = ExportByEvents({Nested(200, 0x04)});
  ASSERT_TRUE(out.status.ok()) << out.status.message();
  // The outer map, then 199 lists, the innermost empty.
  std::string expected = "[\n  {\n    \"a\": ";
  for (std::size_t depth = 2; depth < 200; ++depth)
    expected += "[\n" + std::string(2 * depth + 2, ' ');
  expected += "[]";
  for (std::size_t depth = 199; depth >= 2; --depth) {
    expected += "\n" + std::string(2 * depth, ' ') + "]";
  }
  expected += "\n  }\n]";
  EXPECT_EQ(out.text, expected);
}

// A scope counts as one level below the document that holds the code: 200
// levels through it are told, 201 fail (above).
TEST(EmitBsonEvents, TwoHundredLevelsThroughAScopeAreTold) {
  const Exported out = ExportByEvents({CodeWithScope(Nested(199, 0x03))});
  ASSERT_TRUE(out.status.ok()) << out.status.message();
  // The document, the scope's 199 maps inside it, the innermost empty.
  std::string expected = "[\n  {\n    \"c\": {\n      \"$code\": \"x\",\n      \"$scope\": {";
  for (std::size_t level = 1; level < 198; ++level) {
    expected += "\n" + std::string(6 + 2 * level, ' ') + "\"a\": {";
  }
  expected += "\n" + std::string(6 + 2 * 198, ' ') + "\"a\": {}";
  for (std::size_t level = 197; level >= 1; --level) {
    expected += "\n" + std::string(6 + 2 * level, ' ') + "}";
  }
  expected += "\n      }\n    }\n  }\n]";
  EXPECT_EQ(out.text, expected);
}

// Documents of every kind, out of order, with names twice, nested, with bad
// UTF-8, large, empty, failing: the export told as events is the export of
// the converted Documents, byte for byte, failures included, for a file and
// for a terminal.
TEST(EmitBsonEvents, SameExportAsConvertedDocuments) {
  std::vector<Bytes> documents;
  for (const KindCase& c : kKindCases) documents.push_back(Stored(c.append));
  documents.push_back(Stored([](bson_t* b) {
    for (const KindCase& c : kKindCases) {
      bson_t child;
      bson_append_document_begin(b, c.name, -1, &child);
      c.append(&child);
      c.append(&child);
      bson_append_document_end(b, &child);
    }
    bson_append_utf8(b, "\xc2\x9b<\xe2\x80\xae>", -1, "\x1b[31m\xc2\x85", -1);
  }));
  documents.push_back(Stored([](bson_t* b) {
    for (int i = 0; i < 3000; ++i) {
      bson_append_int32(b, ("k" + std::to_string((i * 7919) % 3000)).c_str(), -1, i);
    }
  }));
  documents.push_back(Stored([](bson_t*) {}));
  for (const bool terminal : {false, true}) {
    const Exported byEvents = ExportByEvents(documents, terminal);
    const Exported byDocuments = ExportByDocuments(documents, terminal);
    ASSERT_TRUE(byEvents.status.ok()) << byEvents.status.message();
    ASSERT_TRUE(byDocuments.status.ok()) << byDocuments.status.message();
    EXPECT_EQ(byEvents.text, byDocuments.text);
  }
  documents.insert(documents.begin() + 3, Nested(500000, 0x03));
  EXPECT_EQ(ExportByEvents(documents).status.message(),
            ExportByDocuments(documents).status.message());
}

}  // namespace
}  // namespace db
