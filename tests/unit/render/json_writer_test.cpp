/*
 * Pins the exact text of the JSON export, from indentation and key order to escapes and number
 * forms. The same rules are reached by three ways: WriteJson takes a whole list, JsonArrayWriter
 * takes documents one by one and hands text blocks to a sink, and AppendJson adds one value to a
 * string. A JsonArrayWriter gets its Add calls first and Finish last; the tests that read its text
 * do so after Finish, because the end of the array is still missing before it.
 */
#include "render/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace render {
namespace {

// An empty list is written as null, not as [], while an empty array inside a document stays [].
TEST(WriteJson, NoDocumentsIsNull) {
  EXPECT_EQ(WriteJson({}), "null");
}

TEST(WriteJson, SortedKeysNestingAndIndentation) {
  // The keys are given out of order on purpose. Zone comes out before _id because 'Z' (0x5A) is
  // below '_' (0x5F), which in turn is below the lowercase letters.
  const std::vector<Document> docs = {
      {{"name", "nas"},
       {"_id", {{"$oid", "65a1b2c3d4e5f60718293a4b"}}},
       {"Zone", 1.0},
       {"tags", Document::array({"a", true, nullptr, Document::array({2.0})})},
       {"empty_map", Document::object()},
       {"empty_list", Document::array()},
       {"nested", {{"inner", {{"x", Document::object()}}}}}},
      Document::object(),
  };
  // Each level adds two spaces, and the outer array counts as a level, so keys of a document start
  // at four. Empty maps and lists stay on one line, and no line feed follows the last bracket.
  EXPECT_EQ(WriteJson(docs),
            "[\n"
            "  {\n"
            "    \"Zone\": 1,\n"
            "    \"_id\": {\n"
            "      \"$oid\": \"65a1b2c3d4e5f60718293a4b\"\n"
            "    },\n"
            "    \"empty_list\": [],\n"
            "    \"empty_map\": {},\n"
            "    \"name\": \"nas\",\n"
            "    \"nested\": {\n"
            "      \"inner\": {\n"
            "        \"x\": {}\n"
            "      }\n"
            "    },\n"
            "    \"tags\": [\n"
            "      \"a\",\n"
            "      true,\n"
            "      null,\n"
            "      [\n"
            "        2\n"
            "      ]\n"
            "    ]\n"
            "  },\n"
            "  {}\n"
            "]");
}

TEST(WriteJson, KeysInUtf8ByteOrder) {
  // The values number the keys as given, so 6 down to 1 in the result shows a full reversal. The
  // first bytes rise from 0x24 for $ to 0xC3 for the accented letter; comparing them as signed
  // chars would put that letter first.
  const std::vector<Document> docs = {
      {{"\u00e9", 1.0}, {"a", 2.0}, {"_x", 3.0}, {"B", 4.0}, {"1", 5.0}, {"$k", 6.0}}};
  EXPECT_EQ(WriteJson(docs),
            "[\n"
            "  {\n"
            "    \"$k\": 6,\n"
            "    \"1\": 5,\n"
            "    \"B\": 4,\n"
            "    \"_x\": 3,\n"
            "    \"a\": 2,\n"
            "    \"\u00e9\": 1\n"
            "  }\n"
            "]");
}

struct JsonEscapeCase {
  // Used as the test's name suffix, so it must be unique and made of letters and digits.
  const char* name;
  // A std::string rather than a char pointer, since one case holds a zero byte and needs its
  // length kept.
  std::string text;
  std::string json;  // the written string, quotes included
};

class JsonEscapeTest : public ::testing::TestWithParam<JsonEscapeCase> {};

// Runs each text once as a value and once as a key, because both must be escaped alike.
TEST_P(JsonEscapeTest, TextAndKey) {
  const std::vector<Document> docs = {{{"v", GetParam().text}}};
  EXPECT_EQ(WriteJson(docs), "[\n  {\n    \"v\": " + GetParam().json + "\n  }\n]");
  const std::vector<Document> keyed = {{{GetParam().text, 0.0}}};
  EXPECT_EQ(WriteJson(keyed), "[\n  {\n    " + GetParam().json + ": 0\n  }\n]");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonEscapeTest,
    ::testing::Values(
        JsonEscapeCase{"HtmlCharacters", "a < b & c > d", R"("a \u003c b \u0026 c \u003e d")"},
        JsonEscapeCase{"QuoteAndBackslash", "say \"hi\" \\", R"("say \"hi\" \\")"},
        JsonEscapeCase{"NamedControls", "a\tb\nc\rd", R"("a\tb\nc\rd")"},
        JsonEscapeCase{"OtherControls", std::string("\b\f\x01\x1f\0", 5),
                       R"("\u0008\u000c\u0001\u001f\u0000")"},
        JsonEscapeCase{"Delete", "\x7f", "\"\x7f\""},
        JsonEscapeCase{"LineAndParagraphSeparators", "a\u2028b\u2029", R"("a\u2028b\u2029")"},
        JsonEscapeCase{"OtherUnicodeUnescaped", "\u00e9\u4e2d\U0001F600\u2027",
                       "\"\u00e9\u4e2d\U0001F600\u2027\""},
        JsonEscapeCase{"InvalidByte",
                       "a\xff"
                       "b",
                       "\"a\uFFFDb\""},
        JsonEscapeCase{"TruncatedSequence", "\xe2\x80", "\"\uFFFD\uFFFD\""},
        JsonEscapeCase{"Surrogate", "\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""},
        JsonEscapeCase{"Overlong", "\xc0\xaf", "\"\uFFFD\uFFFD\""}),
    [](const auto& info) { return std::string(info.param.name); });

struct JsonNumberCase {
  const char* name;
  Document value;
  const char* json;
};

class JsonNumberTest : public ::testing::TestWithParam<JsonNumberCase> {};

TEST_P(JsonNumberTest, Value) {
  // The document is itself an array, which puts the number at the second level, four spaces in.
  const std::vector<Document> docs = {Document::array({GetParam().value})};
  EXPECT_EQ(WriteJson(docs), std::string("[\n  [\n    ") + GetParam().json + "\n  ]\n]");
}

// 9223372036854775807.0 rounds to 2^63, whose shortest digits are 9223372036854776, filled up with
// zeros. The integer case expects the same text, so integers lose their last digits just as
// doubles do. Negative zero keeps its sign, and a boolean must not turn into 0.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonNumberTest,
    ::testing::Values(JsonNumberCase{"Int64Max", 9223372036854775807.0, "9223372036854776000"},
                      JsonNumberCase{"Int64MaxAsInteger", 9223372036854775807LL,
                                     "9223372036854776000"},
                      JsonNumberCase{"Three", 3.0, "3"}, JsonNumberCase{"Tiny", 0.0000001, "1e-7"},
                      JsonNumberCase{"NegativeZero", -0.0, "-0"},
                      JsonNumberCase{"Huge", 1e21, "1e+21"}, JsonNumberCase{"Fraction", 1.5, "1.5"},
                      JsonNumberCase{"Million", 1000000.0, "1000000"},
                      JsonNumberCase{"Booleans", false, "false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteJson, TopLevelValuesThatAreNotMaps) {
  // A null document is an element of the array, unlike the bare null of an empty list.
  EXPECT_EQ(WriteJson({Document(nullptr), Document("x")}), "[\n  null,\n  \"x\"\n]");
}

// Collects what a writer hands on, block by block.
struct Blocks {
  // One entry for each call of the sink, in order, so the size also tells how often the writer
  // handed text on.
  std::vector<std::string> blocks;
  // The function keeps a pointer to this object, so the object must stay in place and outlive the
  // writer. The tests declare it first, and it is therefore destroyed last.
  JsonArrayWriter::Sink Sink() {
    return [this](std::string_view block) {
      blocks.emplace_back(block);
      return Status::Ok();
    };
  }
  // Joining hides where the blocks end, so expected texts don't depend on the block size.
  std::string Joined() const {
    std::string text;
    for (const std::string& block : blocks) text += block;
    return text;
  }
};

TEST(JsonArrayWriter, NoDocumentsIsNull) {
  Blocks out;
  // The opening bracket can't be handed on before the first Add, since without one the whole text
  // is null.
  JsonArrayWriter writer(out.Sink());
  ASSERT_TRUE(writer.Finish().ok());
  EXPECT_EQ(out.Joined(), "null");
}

TEST(JsonArrayWriter, DocumentsAddedOneByOne) {
  Blocks out;
  JsonArrayWriter writer(out.Sink());
  ASSERT_TRUE(writer.Add({{"b", "x<y"}, {"a", Document::array({1.0, Document::object()})}}).ok());
  ASSERT_TRUE(writer.Add(Document::object()).ok());
  ASSERT_TRUE(writer.Finish().ok());
  EXPECT_EQ(out.Joined(),
            "[\n"
            "  {\n"
            "    \"a\": [\n"
            "      1,\n"
            "      {}\n"
            "    ],\n"
            "    \"b\": \"x\\u003cy\"\n"
            "  },\n"
            "  {}\n"
            "]");
}

// Enough documents to fill several of the writer's blocks: the text must be
// the one WriteJson gives for the same list, with no seam at the block ends.
TEST(JsonArrayWriter, SameTextAsWriteJsonAcrossBlocks) {
  std::vector<Document> docs;
  Blocks out;
  JsonArrayWriter writer(out.Sink());
  for (int i = 0; i < 40000; ++i) {
    // The texts grow with the digits of i, which moves the block ends to varied places within a
    // document.
    docs.push_back({{"n", static_cast<double>(i)},
                    {"name", "client " + std::to_string(i)},
                    {"tags", Document::array({"lan", i % 2 == 0})}});
    ASSERT_TRUE(writer.Add(docs.back()).ok());
  }
  ASSERT_TRUE(writer.Finish().ok());
  // Makes sure that block ends were really crossed; with a single block the comparison below would
  // prove little.
  EXPECT_GT(out.blocks.size(), 3u);
  EXPECT_EQ(out.Joined(), WriteJson(docs));
}

TEST(JsonArrayWriter, SinkErrorEndsTheWriter) {
  int calls = 0;
  JsonArrayWriter writer([&calls](std::string_view) {
    ++calls;
    return Status::Error("write: No space left on device");
  });
  Status added = Status::Ok();
  // The list is long enough to fill a block, so the sink's error has to come back from an Add,
  // without waiting for Finish.
  for (int i = 0; i < 40000 && added.ok(); ++i) {
    added = writer.Add({{"name", "client " + std::to_string(i)}});
  }
  EXPECT_EQ(added.message(), "write: No space left on device");
  // The loop stops at the first failed Add, so a second call would mean that this Add tried the
  // sink again.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace render

namespace render {
namespace {

TEST(JsonArrayWriter, TerminalGetsEveryControlEscaped) {
  // The literals are split because a hex escape takes in every hex digit after it: \x7f followed
  // directly by b would be read as one number.
  const Document document = {{"n\xc2\x9d",
                              "a\x7f"
                              "b\xc2\x9b"
                              "c\xe2\x80\xae"
                              "d\x1b"
                              "e\xe2\x81\xa9"}};
  Blocks shown;
  JsonArrayWriter terminal(shown.Sink(), true);
  ASSERT_TRUE(terminal.Add(document).ok());
  ASSERT_TRUE(terminal.Finish().ok());
  EXPECT_EQ(shown.Joined(),
            "[\n  {\n    \"n\\u009d\": \"a\\u007fb\\u009bc\\u202ed\\u001be\\u2069\"\n  }\n]");
  // Pipes and files: only what the JSON rules escape.
  Blocks piped;
  JsonArrayWriter pipe(piped.Sink());
  ASSERT_TRUE(pipe.Add(document).ok());
  ASSERT_TRUE(pipe.Finish().ok());
  // Of these characters JSON itself forbids only 0x1b, as it lies below 0x20; the others keep
  // their UTF-8 bytes.
  EXPECT_EQ(piped.Joined(),
            "[\n  {\n    \"n\xc2\x9d\": \"a\x7f"
            "b\xc2\x9b"
            "c\xe2\x80\xae"
            "d\\u001be\xe2\x81\xa9\"\n  }\n]");
}

}  // namespace
}  // namespace render

namespace render {
namespace {

struct ByteCase {
  const char* name;
  std::string text;     // put somewhere in a run of plain letters
  std::string written;  // what the export writes for it
  bool terminal = false;
};

// Texts are scanned eight bytes at a time: every kind of byte must be caught
// (or let through) wherever it falls in a word, and in the shorter rest.
class JsonByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(JsonByteTest, AtEveryPlaceOfTextsOfEveryLength) {
  const ByteCase& c = GetParam();
  // Up to 26 bytes means three whole words and a rest of two, and the lengths together give every
  // rest from none to seven. Sequences also get split between words: three bytes placed at 6 fill
  // places 6, 7 and 8.
  for (std::size_t length = c.text.size(); length <= 26; ++length) {
    for (std::size_t at = 0; at + c.text.size() <= length; ++at) {
      const std::size_t after = length - at - c.text.size();
      // Different letters before and after reveal a run copied from the wrong side.
      const std::string text = std::string(at, 'a') + c.text + std::string(after, 'z');
      std::string out;
      AppendJson(out, Document(text), 0, c.terminal);
      EXPECT_EQ(out, "\"" + std::string(at, 'a') + c.written + std::string(after, 'z') + "\"")
          << "length " << length << ", at " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, JsonByteTest,
    ::testing::Values(ByteCase{"Quote", "\"", "\\\""}, ByteCase{"Backslash", "\\", "\\\\"},
                      ByteCase{"Less", "<", "\\u003c"}, ByteCase{"Greater", ">", "\\u003e"},
                      ByteCase{"Ampersand", "&", "\\u0026"}, ByteCase{"LineFeed", "\n", "\\n"},
                      ByteCase{"Zero", std::string(1, '\0'), "\\u0000"},
                      ByteCase{"Unit", "\x1f", "\\u001f"},
                      ByteCase{"DeleteToAFile", "\x7f", "\x7f"},
                      ByteCase{"DeleteToATerminal", "\x7f", "\\u007f", true},
                      ByteCase{"TwoByteLetter", "\xc3\xa9", "\xc3\xa9"},
                      ByteCase{"LineSeparator", "\xe2\x80\xa8", "\\u2028"},
                      ByteCase{"FourByteSign", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
                      ByteCase{"InvalidByte", "\xff", "\xef\xbf\xbd"},
                      // Printable neighbours of the escaped characters stay as they are.
                      ByteCase{"Neighbours", " !#$%'=?[]~", " !#$%'=?[]~"}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer gathers small pieces before appending them: texts longer than
// its buffer and documents whose pieces cross it many times read the same.
TEST(WriteJson, TextsAndDocumentsLargerThanTheWritersBuffer) {
  const std::string longKey(5000, 'k');
  std::string longText(10000, 'v');
  // The two escaped characters lie on both sides of a 4096-byte bound, counted from the start of
  // the text.
  longText[4095] = '<';
  longText[4096] = '"';
  // Two of the 10000 characters are replaced, so 4095 letters stand before them and 5903 after.
  const std::string longWritten =
      std::string(4095, 'v') + "\\u003c\\\"" + std::string(10000 - 4097, 'v');
  Document many = Document::object();
  std::string manyWritten = "  {\n";
  for (int i = 0; i < 1000; ++i) {
    // Starting at 1000 keeps all numbers four digits long, so byte order equals counting order.
    // With plain numbers k10 would sort before k2.
    const std::string key = "k" + std::to_string(1000 + i);
    many[key] = i;
    manyWritten += "    \"" + key + "\": " + std::to_string(i) + (i < 999 ? ",\n" : "\n");
  }
  manyWritten += "  }";
  EXPECT_EQ(
      WriteJson({{{longKey, longText}}, many}),
      "[\n  {\n    \"" + longKey + "\": \"" + longWritten + "\"\n  },\n" + manyWritten + "\n]");
}

}  // namespace
}  // namespace render
