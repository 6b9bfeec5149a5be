// Fuzzes the renderers: documents and a field list built from the input are
// rendered in every mode and every table look, with and without colour and
// East Asian widths, and as a tree list in every list style. Nothing may
// crash, and every line of a box table must have the same display width.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/render_documents.h"
#include "render/tree_list.h"
#include "render/width.h"

namespace {

using render::Document;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "render: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Short texts from a mix that reaches the interesting widths: ASCII, tabs and
// line breaks, combining marks, wide, ambiguous and zero-width characters,
// colour sequences and stray bytes.
std::string Text(FuzzedDataProvider& in) {
  static const char* const kPieces[] = {
      "a", "Z",    " ",    "\t",     "\n",       "\r",      "-",          "é",
      "ß", "ɑ",    "ı",    "\u0301", "中",       "ｱ",       "Ω",          "─",
      "😀", "\x7f", "\x01", "\u00ad", "\x1b[31m", "\x1b[0m", "\xff",       "\xe4\xb8",
      "0", "1.5",  "<",    "&",      "\u200b",   "ǅ",       "\U0001F1EF", "ﬀ"};
  std::string text;
  size_t pieces = in.ConsumeIntegralInRange<size_t>(0, 6);
  for (size_t i = 0; i < pieces; ++i) {
    if (in.ConsumeBool()) {
      text += kPieces[in.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
    } else {
      text += in.ConsumeRandomLengthString(4);
    }
  }
  return text;
}

Document Value(FuzzedDataProvider& in, const std::vector<std::string>& names, int depth) {
  switch (in.ConsumeIntegralInRange<int>(0, depth > 0 ? 6 : 4)) {
    case 0:
      return nullptr;
    case 1:
      return in.ConsumeBool();
    case 2: {
      double number = in.ConsumeFloatingPoint<double>();
      // Stored documents never hold NaN or infinities as numbers.
      return std::isfinite(number) ? number : in.ConsumeIntegral<int32_t>();
    }
    case 3:
      return static_cast<double>(
                 in.ConsumeIntegralInRange<int64_t>(-1'000'000'000, 1'000'000'000)) /
             (in.ConsumeBool() ? 1 : 1000);
    case 4:
      return Text(in);
    case 5: {
      Document list = Document::array();
      size_t n = in.ConsumeIntegralInRange<size_t>(0, 3);
      for (size_t i = 0; i < n; ++i) list.push_back(Value(in, names, depth - 1));
      return list;
    }
    default: {
      Document map = Document::object();
      size_t n = in.ConsumeIntegralInRange<size_t>(0, 3);
      for (size_t i = 0; i < n; ++i) map[Text(in)] = Value(in, names, depth - 1);
      return map;
    }
  }
}

bool HasEscape(const std::string& text) {
  return text.find('\x1b') != std::string::npos;
}

bool AnyEscape(const Document& value) {
  if (value.is_string()) return HasEscape(value.get_ref<const std::string&>());
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (HasEscape(key) || AnyEscape(member)) return true;
    }
  } else if (value.is_array()) {
    for (const Document& element : value) {
      if (AnyEscape(element)) return true;
    }
  }
  return false;
}

// Lines of one box table share one display width.
void CheckBoxWidths(const std::string& table, bool eastAsian) {
  if (table.empty()) return;
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = table.find('\n', start);
    lines.push_back(table.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  size_t width = render::DisplayWidth(lines.back(), eastAsian);
  for (const std::string& line : lines) {
    if (render::DisplayWidth(line, eastAsian) != width) Fail("box lines differ in width", table);
  }
}

bool UpperCaseChangesWidth(const std::vector<std::string>& fields, bool eastAsian) {
  for (const std::string& field : fields) {
    std::string upper;
    render::AppendUpperCase(upper, field);
    if (render::MeasureLines(upper, eastAsian).width !=
        render::MeasureLines(field, eastAsian).width)
      return true;
  }
  return false;
}

// Box-drawing characters are of ambiguous width: in East Asian mode each takes
// two columns while a rule line still repeats one per column, so only a frame
// of narrow characters can line up there.
bool FrameIsNarrow(const render::TableStyleSpec& style, bool eastAsian) {
  for (const std::string* part :
       {&style.topLeft, &style.topTee, &style.topRight, &style.leftEdge, &style.columnRule,
        &style.rightEdge, &style.leftTee, &style.horizontalRule, &style.cross, &style.rightTee,
        &style.bottomLeft, &style.bottomTee, &style.bottomRight}) {
    if (render::DisplayWidth(*part, eastAsian) > 1) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::string> fields(in.ConsumeIntegralInRange<size_t>(0, 5));
  for (std::string& field : fields) field = Text(in);
  std::vector<Document> documents(in.ConsumeIntegralInRange<size_t>(0, 6));
  for (Document& document : documents) {
    document = Document::object();
    size_t members = in.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t i = 0; i < members; ++i) {
      std::string key = !fields.empty() && in.ConsumeBool()
                            ? fields[in.ConsumeIntegralInRange<size_t>(0, fields.size() - 1)]
                            : Text(in);
      document[key] = Value(in, fields, 2);
    }
  }

  bool escapes = false;
  for (const std::string& field : fields) escapes |= HasEscape(field);
  for (const Document& document : documents) escapes |= AnyEscape(document);

  for (bool eastAsian : {false, true}) {
    // Columns are measured before the header is upper-cased, so a name whose
    // capital form is wider or narrower shifts the header line; an escape
    // sequence in a value may run past its cell.
    bool measurable = !escapes && !UpperCaseChangesWidth(fields, eastAsian);
    for (bool color : {false, true}) {
      for (unsigned style = 0; style <= 6; ++style) {
        const auto& spec = render::TableStyleSpecFor(static_cast<render::TableStyle>(style));
        for (unsigned mode = 0; mode <= 3; ++mode) {
          std::string text =
              render::RenderDocuments(documents, fields, static_cast<render::RenderMode>(mode),
                                      spec, render::RenderOptions{color, eastAsian});
          if (fields.empty() && !text.empty()) Fail("no fields but text", text);
          // (A CSV row of one empty cell is an empty line, the last one included.)
          if (mode != 1 && !text.empty() && text.back() == '\n')
            Fail("ends in a line feed", "mode " + std::to_string(mode) + "\n" + text);
          if (mode == 0 && measurable && FrameIsNarrow(spec, eastAsian))
            CheckBoxWidths(text, eastAsian);
        }
      }
    }
  }

  for (unsigned style = 0; style <= 10; ++style) {
    render::TreeList tree;
    tree.SetStyle(render::ListStyleSpecFor(static_cast<render::ListStyle>(style)));
    for (const Document& document : documents) {
      tree.Append(fields.empty() ? std::string("item") : fields.front());
      tree.Indent();
      for (const auto& [key, value] : document.items()) tree.AppendValue(value);
      tree.UnIndent();
    }
    (void)tree.Render();
  }
  return 0;
}
