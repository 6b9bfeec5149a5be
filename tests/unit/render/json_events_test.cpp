// The JSON export of values told as events (JsonArrayWriter::AddEvents):
// members told in any order come out in the order of the unsigned bytes of
// their keys, the last of equal keys kept, in the layout of the export.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/json_writer.h"
#include "render/value_events.h"

namespace render {
namespace {

using Tell = std::function<void(ValueEvents&)>;

// What a writer hands on, joined.
struct Joined {
  std::string text;
  JsonArrayWriter::Sink Sink() {
    return [this](std::string_view block) {
      text.append(block);
      return Status::Ok();
    };
  }
};

ValueEmitter Emitter(const Tell& tell) {
  return [tell](ValueEvents& events) {
    tell(events);
    return Status::Ok();
  };
}

// The export of the values, each told by one Tell.
std::string Export(const std::vector<Tell>& values, bool terminal = false) {
  Joined out;
  JsonArrayWriter writer(out.Sink(), terminal);
  for (const Tell& tell : values) EXPECT_TRUE(writer.AddEvents(Emitter(tell)).ok());
  EXPECT_TRUE(writer.Finish().ok());
  return out.text;
}

// A map of members with number values, told in the order given.
Tell NumberMembers(std::vector<std::pair<std::string, double>> members) {
  return [members](ValueEvents& e) {
    e.StartObject();
    for (const auto& [key, value] : members) {
      e.Key(key);
      e.Number(value);
    }
    e.EndObject();
  };
}

// The export of one map whose members are the given lines, in order.
std::string OneMap(const std::vector<std::string>& lines) {
  std::string text = "[\n  {\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += "    " + lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
  }
  return text + "  }\n]";
}

struct OrderCase {
  const char* name;
  std::vector<std::pair<std::string, double>> told;
  std::vector<std::string> written;  // the member lines, in the order written
};

class MemberOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(MemberOrderTest, KeyByteOrderLastOfEqualKeysKept) {
  EXPECT_EQ(Export({NumberMembers(GetParam().told)}), OneMap(GetParam().written));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemberOrderTest,
    testing::Values(
        // Bytes from 0x80 up come after ASCII (unsigned), "$" and digits
        // before letters, upper case before "_" before lower case.
        OrderCase{"UnsignedBytes",
                  {{"\xc3\xa9", 1}, {"a", 2}, {"_x", 3}, {"B", 4}, {"1", 5}, {"$k", 6}, {"~", 7}},
                  {"\"$k\": 6", "\"1\": 5", "\"B\": 4", "\"_x\": 3", "\"a\": 2", "\"~\": 7",
                   "\"\xc3\xa9\": 1"}},
        OrderCase{
            "AlreadyInOrder", {{"a", 1}, {"b", 2}, {"c", 3}}, {"\"a\": 1", "\"b\": 2", "\"c\": 3"}},
        OrderCase{"Reversed", {{"c", 1}, {"b", 2}, {"a", 3}}, {"\"a\": 3", "\"b\": 2", "\"c\": 1"}},
        // Keys that share their first eight bytes, or differ only past them.
        OrderCase{"SharedFirstEightBytes",
                  {{"abcdefghZ", 1}, {"abcdefgh", 2}, {"abcdefghA", 3}, {"abcdefg", 4}},
                  {"\"abcdefg\": 4", "\"abcdefgh\": 2", "\"abcdefghA\": 3", "\"abcdefghZ\": 1"}},
        // Long keys that differ early and the other way round late.
        OrderCase{"LongKeysByTheirFirstBytes",
                  {{"b0000001", 1}, {"a0000009", 2}, {"a00000091", 3}},
                  {"\"a0000009\": 2", "\"a00000091\": 3", "\"b0000001\": 1"}},
        // A zero byte where the shorter key ends: the shorter key first.
        OrderCase{"ZeroByteAfterTheShorterKey",
                  {{std::string("a\0", 2), 1}, {"a", 2}, {"", 3}},
                  {"\"\": 3", "\"a\": 2", "\"a\\u0000\": 1"}},
        // Ordered by the key's own bytes, not by its escaped form: "<" is
        // 0x3C, before "A", though "\u003c" would sort after it.
        OrderCase{"EscapedKeysByTheirBytes",
                  {{"A", 1}, {"<", 2}, {"\"", 3}},
                  {"\"\\\"\": 3", "\"\\u003c\": 2", "\"A\": 1"}},
        OrderCase{"DuplicateKeepsLast", {{"x", 1}, {"y", 2}, {"x", 3}}, {"\"x\": 3", "\"y\": 2"}},
        // Equal keys next to each other are not in order either.
        OrderCase{"DuplicateInARow", {{"a", 1}, {"a", 2}, {"b", 3}}, {"\"a\": 2", "\"b\": 3"}},
        OrderCase{"ThreeOfOneKey",
                  {{"k", 1}, {"z", 2}, {"k", 3}, {"a", 4}, {"k", 5}},
                  {"\"a\": 4", "\"k\": 5", "\"z\": 2"}},
        OrderCase{"DuplicateLongKeys",
                  {{"abcdefghij", 1}, {"abcdefghi", 2}, {"abcdefghij", 3}},
                  {"\"abcdefghi\": 2", "\"abcdefghij\": 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One result's documents mostly have the same fields in the same order, but
// not always: each document's members are ordered by its own keys, whatever
// came before, even keys with the same bytes split otherwise.
TEST(JsonEvents, EachDocumentInTheOrderOfItsOwnKeys) {
  const std::string text = Export({
      NumberMembers({{"b", 1}, {"a", 2}, {"c", 3}}),
      NumberMembers({{"c", 4}, {"a", 5}, {"b", 6}}),
      NumberMembers({{"ba", 7}, {"c", 8}, {"a", 9}}),
      NumberMembers({{"b", 10}, {"ac", 11}, {"a", 12}}),
      NumberMembers({{"b", 13}, {"ac", 14}, {"a", 15}}),
      NumberMembers({{"b", 16}, {"a", 17}, {"b", 18}}),
  });
  EXPECT_EQ(text,
            "[\n"
            "  {\n    \"a\": 2,\n    \"b\": 1,\n    \"c\": 3\n  },\n"
            "  {\n    \"a\": 5,\n    \"b\": 6,\n    \"c\": 4\n  },\n"
            "  {\n    \"a\": 9,\n    \"ba\": 7,\n    \"c\": 8\n  },\n"
            "  {\n    \"a\": 12,\n    \"ac\": 11,\n    \"b\": 10\n  },\n"
            "  {\n    \"a\": 15,\n    \"ac\": 14,\n    \"b\": 13\n  },\n"
            "  {\n    \"a\": 17,\n    \"b\": 18\n  }\n"
            "]");
}

// Maps inside lists inside maps, each told out of order, with empty maps and
// lists at several levels: each level in key order and indented by its depth.
TEST(JsonEvents, NestedContainersEachInKeyOrder) {
  const Tell document = [](ValueEvents& e) {
    e.StartObject();
    e.Key("z");
    e.StartArray();
    e.StartObject();
    e.Key("y");
    e.Bool(true);
    e.Key("x");
    e.StartObject();
    e.EndObject();
    e.EndObject();
    e.StartArray();
    e.EndArray();
    e.String("s");
    e.EndArray();
    e.Key("m");
    e.StartObject();
    e.Key("q");
    e.Null();
    e.Key("p");
    e.StartObject();
    e.Key("2");
    e.Number(2);
    e.Key("1");
    e.Number(1);
    e.EndObject();
    e.EndObject();
    e.Key("a");
    e.StartArray();
    e.EndArray();
    e.EndObject();
  };
  EXPECT_EQ(Export({document}),
            "[\n"
            "  {\n"
            "    \"a\": [],\n"
            "    \"m\": {\n"
            "      \"p\": {\n"
            "        \"1\": 1,\n"
            "        \"2\": 2\n"
            "      },\n"
            "      \"q\": null\n"
            "    },\n"
            "    \"z\": [\n"
            "      {\n"
            "        \"x\": {},\n"
            "        \"y\": true\n"
            "      },\n"
            "      [],\n"
            "      \"s\"\n"
            "    ]\n"
            "  }\n"
            "]");
}

// Of two members with one key, the value of the last is kept whatever its
// kind, and the map it replaces is dropped whole, nested members included.
TEST(JsonEvents, DuplicateKeyReplacesAWholeMap) {
  const Tell document = [](ValueEvents& e) {
    e.StartObject();
    e.Key("d");
    e.StartObject();
    e.Key("inner");
    e.String("dropped");
    e.EndObject();
    e.Key("c");
    e.String("kept");
    e.Key("d");
    e.StartArray();
    e.Number(1);
    e.EndArray();
    e.Key("e");
    e.StartObject();
    e.Key("f");
    e.String("first");
    e.EndObject();
    e.Key("e");
    e.String("last");
    e.EndObject();
  };
  EXPECT_EQ(Export({document}),
            "[\n  {\n    \"c\": \"kept\",\n    \"d\": [\n      1\n    ],\n"
            "    \"e\": \"last\"\n  }\n]");
}

TEST(JsonEvents, ValuesWithoutParts) {
  const Tell document = [](ValueEvents& e) {
    e.StartObject();
    e.Key("text");
    e.String("a<b&c>\"d\"\\\n\xff");
    e.Key("numbers");
    e.StartArray();
    for (const double n : {3.0, -0.0, 1.5, 1e21, 1e-7, 9007199254740993.0}) e.Number(n);
    e.EndArray();
    e.Key("flags");
    e.StartArray();
    e.Bool(false);
    e.Bool(true);
    e.Null();
    e.EndArray();
    e.Key("bytes");
    const std::uint8_t bytes[] = {0, 255, 7};
    e.Binary(bytes);
    e.Key("no bytes");
    e.Binary({});
    e.EndObject();
  };
  EXPECT_EQ(Export({document}),
            "[\n"
            "  {\n"
            "    \"bytes\": [\n"
            "      0,\n"
            "      255,\n"
            "      7\n"
            "    ],\n"
            "    \"flags\": [\n"
            "      false,\n"
            "      true,\n"
            "      null\n"
            "    ],\n"
            "    \"no bytes\": [],\n"
            "    \"numbers\": [\n"
            "      3,\n"
            "      -0,\n"
            "      1.5,\n"
            "      1e+21,\n"
            "      1e-7,\n"
            "      9007199254740992\n"
            "    ],\n"
            "    \"text\": \"a\\u003cb\\u0026c\\u003e\\\"d\\\"\\\\\\n\xef\xbf\xbd\"\n"
            "  }\n"
            "]");
}

TEST(JsonEvents, ValuesThatAreNotMapsAndEmptyMaps) {
  const Tell empty = [](ValueEvents& e) {
    e.StartObject();
    e.EndObject();
  };
  const Tell list = [](ValueEvents& e) {
    e.StartArray();
    e.Number(1);
    e.StartObject();
    e.Key("b");
    e.Number(2);
    e.Key("a");
    e.Number(3);
    e.EndObject();
    e.EndArray();
  };
  EXPECT_EQ(Export({empty, [](ValueEvents& e) { e.String("x"); }, list, empty}),
            "[\n  {},\n  \"x\",\n  [\n    1,\n    {\n      \"a\": 3,\n      \"b\": 2\n    }\n  ],\n"
            "  {}\n]");
}

TEST(JsonEvents, NothingAddedIsNull) {
  EXPECT_EQ(Export({}), "null");
}

TEST(JsonEvents, TerminalGetsEveryControlEscapedInKeysAndTexts) {
  const Tell document = [](ValueEvents& e) {
    e.StartObject();
    e.Key("z\xc2\x9d");
    e.String(
        "a\x7f"
        "b\xc2\x9b"
        "c\xe2\x80\xae"
        "d\x1b"
        "e\xe2\x81\xa9");
    e.Key("a");
    e.String("\xe2\x80\xa8");
    e.EndObject();
  };
  EXPECT_EQ(Export({document}, true),
            "[\n  {\n    \"a\": \"\\u2028\",\n"
            "    \"z\\u009d\": \"a\\u007fb\\u009bc\\u202ed\\u001be\\u2069\"\n  }\n]");
  EXPECT_EQ(Export({document}),
            "[\n  {\n    \"a\": \"\\u2028\",\n"
            "    \"z\xc2\x9d\": \"a\x7f"
            "b\xc2\x9b"
            "c\xe2\x80\xae"
            "d\\u001be\xe2\x81\xa9\"\n  }\n]");
}

// A value that cannot be told whole leaves nothing behind: the documents
// around it read as if it had never been added, the first one included.
TEST(JsonEvents, FailedValueLeavesNoTrace) {
  const ValueEmitter failing = [](ValueEvents& e) {
    e.StartObject();
    e.Key("b");
    e.StartObject();
    e.Key("inner");
    e.StartArray();
    e.Number(1);
    return Status::Error("corrupt BSON document");
  };
  Joined out;
  JsonArrayWriter writer(out.Sink());
  EXPECT_EQ(writer.AddEvents(failing).message(), "corrupt BSON document");
  ASSERT_TRUE(writer.AddEvents(Emitter(NumberMembers({{"b", 1}, {"a", 2}}))).ok());
  EXPECT_EQ(writer.AddEvents(failing).message(), "corrupt BSON document");
  ASSERT_TRUE(writer.AddEvents(Emitter(NumberMembers({{"d", 3}, {"c", 4}}))).ok());
  EXPECT_EQ(writer.Count(), 2u);
  ASSERT_TRUE(writer.Finish().ok());
  EXPECT_EQ(out.text,
            "[\n  {\n    \"a\": 2,\n    \"b\": 1\n  },\n  {\n    \"c\": 4,\n    \"d\": 3\n  }\n]");
}

TEST(JsonEvents, SinkErrorIsReturned) {
  JsonArrayWriter writer([](std::string_view) { return Status::Error("write: Broken pipe"); });
  const Tell large = [](ValueEvents& e) {
    e.StartObject();
    e.Key("pad");
    e.String(std::string(2 << 20, 'p'));
    e.EndObject();
  };
  EXPECT_EQ(writer.AddEvents(Emitter(large)).message(), "write: Broken pipe");
}

// Documents told as events and documents added whole, in one array across
// many blocks, with members told out of order: the text WriteJson gives for
// the same Documents.
TEST(JsonEvents, MixedWithDocumentsAcrossBlocks) {
  std::vector<Document> documents;
  Joined out;
  JsonArrayWriter writer(out.Sink());
  for (int i = 0; i < 30000; ++i) {
    const std::string name = "client <" + std::to_string(i) + ">";
    documents.push_back({{"name", name},
                         {"n", i},
                         {"tags", Document::array({"lan", i % 2 == 0})},
                         {"fingerprint", {{"os", i % 7}, {"family", i % 3}}}});
    if (i % 3 == 0) {
      ASSERT_TRUE(writer.Add(documents.back()).ok());
      continue;
    }
    const Tell told = [&name, i](ValueEvents& e) {
      e.StartObject();
      e.Key("tags");
      e.StartArray();
      e.String("lan");
      e.Bool(i % 2 == 0);
      e.EndArray();
      e.Key("name");
      e.String(name);
      e.Key("fingerprint");
      e.StartObject();
      e.Key("os");
      e.Number(i % 7);
      e.Key("family");
      e.Number(i % 3);
      e.EndObject();
      e.Key("n");
      e.Number(i);
      e.EndObject();
    };
    ASSERT_TRUE(writer.AddEvents(Emitter(told)).ok());
  }
  ASSERT_TRUE(writer.Finish().ok());
  EXPECT_EQ(out.text, WriteJson(documents));
}

// A Document told by EmitEvents is written as Add writes the Document, for
// every kind of value a Document holds.
TEST(EmitEvents, WrittenAsTheDocumentItself) {
  Document discarded(Document::value_t::discarded);
  const std::vector<Document> documents = {
      {{"name", "nas"},
       {"_id", {{"$oid", "65a1b2c3d4e5f60718293a4b"}}},
       {"n", 1.5},
       {"i", -3},
       {"u", 7u},
       {"list", Document::array({"a", true, nullptr, Document::array(), Document::object()})},
       {"bytes", Document::binary({1, 2, 3})},
       {"nothing", discarded}},
      Document::object(),
      Document::array({1, "two"}),
      Document("text"),
      Document(nullptr),
  };
  for (const bool terminal : {false, true}) {
    Joined whole, told;
    JsonArrayWriter byDocument(whole.Sink(), terminal);
    JsonArrayWriter byEvents(told.Sink(), terminal);
    for (const Document& document : documents) {
      ASSERT_TRUE(byDocument.Add(document).ok());
      ASSERT_TRUE(byEvents
                      .AddEvents([&document](ValueEvents& events) {
                        EmitEvents(document, events);
                        return Status::Ok();
                      })
                      .ok());
    }
    ASSERT_TRUE(byDocument.Finish().ok());
    ASSERT_TRUE(byEvents.Finish().ok());
    EXPECT_EQ(told.text, whole.text);
  }
}

}  // namespace
}  // namespace render
