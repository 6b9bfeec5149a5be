// The ends of each range of characters that the JSON export escapes, and the
// characters just outside them, each at every position of an eight-byte
// word, since texts are scanned a word at a time.
#include <gtest/gtest.h>

#include <string>

#include "render/document.h"
#include "render/json_writer.h"

namespace render {
namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string pipe;      // as written to a file or a pipe
  std::string terminal;  // as written to a terminal
};

class JsonEscapeEdges : public testing::TestWithParam<EscapeCase> {};

std::string Written(const std::string& text, bool terminal) {
  std::string out;
  AppendJson(out, Document(text), 0, terminal);
  return out;
}

TEST_P(JsonEscapeEdges, AtEveryOffset) {
  const EscapeCase& c = GetParam();
  for (std::size_t before = 0; before <= 9; ++before) {
    const std::string head(before, 'a');
    const std::string tail(9 - before, 'z');
    SCOPED_TRACE(before);
    EXPECT_EQ(Written(head + c.text + tail, false), "\"" + head + c.pipe + tail + "\"");
    EXPECT_EQ(Written(head + c.text + tail, true), "\"" + head + c.terminal + tail + "\"");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, JsonEscapeEdges,
    testing::Values(
        // Controls below U+0020: short escapes where JSON has them.
        EscapeCase{"nul", std::string("\0", 1), "\\u0000", "\\u0000"},
        EscapeCase{"backspace", "\b", "\\u0008", "\\u0008"}, EscapeCase{"tab", "\t", "\\t", "\\t"},
        EscapeCase{"line_feed", "\n", "\\n", "\\n"},
        EscapeCase{"vertical_tab", "\x0b", "\\u000b", "\\u000b"},
        EscapeCase{"form_feed", "\x0c", "\\u000c", "\\u000c"},
        EscapeCase{"carriage_return", "\r", "\\r", "\\r"},
        EscapeCase{"last_control", "\x1f", "\\u001f", "\\u001f"},
        EscapeCase{"blank", " ", " ", " "}, EscapeCase{"exclamation", "!", "!", "!"},
        // The quote and the HTML-sensitive characters, with their neighbours.
        EscapeCase{"quote", "\"", "\\\"", "\\\""}, EscapeCase{"hash", "#", "#", "#"},
        EscapeCase{"percent", "%", "%", "%"}, EscapeCase{"ampersand", "&", "\\u0026", "\\u0026"},
        EscapeCase{"apostrophe", "'", "'", "'"}, EscapeCase{"semicolon", ";", ";", ";"},
        EscapeCase{"less", "<", "\\u003c", "\\u003c"}, EscapeCase{"equals", "=", "=", "="},
        EscapeCase{"greater", ">", "\\u003e", "\\u003e"}, EscapeCase{"question", "?", "?", "?"},
        EscapeCase{"open_bracket", "[", "[", "["}, EscapeCase{"backslash", "\\", "\\\\", "\\\\"},
        EscapeCase{"close_bracket", "]", "]", "]"},
        // DEL and the C1 controls: escaped for a terminal only.
        EscapeCase{"tilde", "~", "~", "~"}, EscapeCase{"del", "\x7f", "\x7f", "\\u007f"},
        EscapeCase{"first_c1", "\xc2\x80", "\xc2\x80", "\\u0080"},
        EscapeCase{"last_c1", "\xc2\x9f", "\xc2\x9f", "\\u009f"},
        EscapeCase{"after_c1", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
        // Line and paragraph separators always; the bidi controls for a terminal.
        EscapeCase{"before_line_separator", "\xe2\x80\xa7", "\xe2\x80\xa7", "\xe2\x80\xa7"},
        EscapeCase{"line_separator", "\xe2\x80\xa8", "\\u2028", "\\u2028"},
        EscapeCase{"paragraph_separator", "\xe2\x80\xa9", "\\u2029", "\\u2029"},
        EscapeCase{"first_embedding", "\xe2\x80\xaa", "\xe2\x80\xaa", "\\u202a"},
        EscapeCase{"last_override", "\xe2\x80\xae", "\xe2\x80\xae", "\\u202e"},
        EscapeCase{"after_overrides", "\xe2\x80\xaf", "\xe2\x80\xaf", "\xe2\x80\xaf"},
        EscapeCase{"before_isolates", "\xe2\x81\xa5", "\xe2\x81\xa5", "\xe2\x81\xa5"},
        EscapeCase{"first_isolate", "\xe2\x81\xa6", "\xe2\x81\xa6", "\\u2066"},
        EscapeCase{"last_isolate", "\xe2\x81\xa9", "\xe2\x81\xa9", "\\u2069"},
        EscapeCase{"after_isolates", "\xe2\x81\xaa", "\xe2\x81\xaa", "\xe2\x81\xaa"},
        // The highest code point, and a byte that is not UTF-8.
        EscapeCase{"last_code_point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        EscapeCase{"stray_byte", "\xff", "\xef\xbf\xbd", "\xef\xbf\xbd"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render
