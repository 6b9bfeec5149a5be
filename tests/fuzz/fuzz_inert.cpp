// Fuzzes the terminal form of device text: whatever the bytes, MakeInert
// leaves no control that a terminal would act on (only line feeds and colour
// sequences), is valid UTF-8, changes exactly what NeedsInerting says, and
// changes nothing twice; a box table of the text made for a terminal obeys
// the same rule and stays aligned.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "render/inert_text.h"
#include "render/render_documents.h"
#include "render/width.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "inert: %s in:\n%.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool IsSgrAt(std::string_view text, std::size_t pos, std::size_t& end) {
  if (pos + 1 >= text.size() || text[pos + 1] != '[') return false;
  for (std::size_t i = pos + 2; i < text.size(); ++i) {
    if (text[i] == 'm') {
      end = i + 1;
      return true;
    }
    if (!(text[i] >= '0' && text[i] <= '9') && text[i] != ';' && text[i] != ':') return false;
  }
  return false;
}

// Only line feeds, colour sequences and text a terminal shows.
void CheckTerminalSafe(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    std::size_t end = 0;
    if (c == 0x1b && IsSgrAt(text, pos, end)) {
      pos = end;
      continue;
    }
    if ((c < 0x20 && c != '\n') || c == 0x7f) Fail("an ASCII control", text);
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    if (decoded.size == 0) Fail("a byte that is not UTF-8", text);
    const char32_t cp = decoded.codePoint;
    if ((cp >= 0x80 && cp <= 0x9f) || (cp >= 0x202a && cp <= 0x202e) ||
        (cp >= 0x2066 && cp <= 0x2069)) {
      Fail("a C1 or bidi control", text);
    }
    pos += decoded.size;
  }
}

void CheckAligned(const std::string& table) {
  std::size_t width = std::string::npos;
  std::size_t start = 0;
  while (start <= table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    std::size_t line =
        render::DisplayWidth(std::string_view(table).substr(start, end - start), false);
    if (width == std::string::npos) width = line;
    if (line != width) Fail("lines of different widths", table);
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string shown = render::MakeInert(text);
  CheckTerminalSafe(shown);
  if (render::NeedsInerting(text) != (shown != text)) Fail("NeedsInerting disagrees", text);
  if (render::MakeInert(shown) != shown) Fail("not idempotent", text);

  const std::vector<render::Document> documents = {{{"f", std::string(text)}}};
  const std::string table =
      render::RenderDocuments(documents, {"f"}, render::RenderMode::Table,
                              render::TableStyleSpecFor(render::TableStyle::Default),
                              render::RenderOptions{false, false, true});
  CheckTerminalSafe(table);
  CheckAligned(table);
  return 0;
}
