#include "render/json_writer.h"

#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "render/number_format.h"

namespace render {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes that are copied as they are: printable ASCII except the quote, the
// backslash and the three HTML-sensitive characters.
constexpr bool IsPlain(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

void AppendIndent(std::string& out, std::size_t depth) {
  out.append(2 * depth, ' ');
}

void AppendControl(std::string& out, unsigned char c) {
  switch (c) {
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    default: {
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

// Code points written as "\uHHHH" although JSON allows them raw: the line
// and paragraph separators always, and for a terminal also DEL, the C1
// controls and the bidi controls, which a terminal would act on (the same
// value either way).
bool EscapedCodePoint(char32_t cp, bool terminal) {
  if (cp == 0x2028 || cp == 0x2029) return true;
  return terminal && (cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
                      (cp >= 0x2066 && cp <= 0x2069));
}

void AppendCodePointEscape(std::string& out, char32_t cp) {
  const char escape[] = {
      '\\',          'u', kHex[(cp >> 12) & 0xF], kHex[(cp >> 8) & 0xF], kHex[(cp >> 4) & 0xF],
      kHex[cp & 0xF]};
  out.append(escape, sizeof escape);
}

void AppendString(std::string& out, std::string_view text, bool terminal) {
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (IsPlain(c) && !(terminal && c == 0x7F)) {
      ++pos;
      continue;
    }
    if (c >= 0x7F) {
      const DecodedCodePoint decoded = DecodeUtf8(text, pos);
      if (decoded.size != 0 && !EscapedCodePoint(decoded.codePoint, terminal)) {
        pos += decoded.size;
        continue;
      }
      out.append(text.data() + run, pos - run);
      if (decoded.size == 0) {
        out.append("\xEF\xBF\xBD");  // U+FFFD for each byte that is not UTF-8
        pos += 1;
      } else {
        AppendCodePointEscape(out, decoded.codePoint);
        pos += decoded.size;
      }
      run = pos;
      continue;
    }
    out.append(text.data() + run, pos - run);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '<':
        out.append("\\u003c");
        break;
      case '>':
        out.append("\\u003e");
        break;
      case '&':
        out.append("\\u0026");
        break;
      default:
        AppendControl(out, c);
    }
    ++pos;
    run = pos;
  }
  out.append(text.data() + run, pos - run);
  out.push_back('"');
}

// A container: "{}" or "[]" when empty, else each item on a line of its
// own one level deeper, separated by commas, the closing bracket back at
// the container's level.
template <class Items, class AppendItem>
void AppendContainer(std::string& out, const char* brackets, const Items& items, std::size_t depth,
                     AppendItem appendItem) {
  if (items.begin() == items.end()) {
    out.append(brackets, 2);
    return;
  }
  out.push_back(brackets[0]);
  bool first = true;
  for (const auto& item : items) {
    out.append(first ? "\n" : ",\n");
    first = false;
    AppendIndent(out, depth + 1);
    appendItem(item);
  }
  out.push_back('\n');
  AppendIndent(out, depth);
  out.push_back(brackets[1]);
}

void AppendObject(std::string& out, const Document& object, std::size_t depth, bool terminal) {
  // The map keeps its keys in byte order already (std::string comparison is
  // by unsigned bytes), which is the order the export wants.
  AppendContainer(out, "{}", object.items(), depth, [&](const auto& member) {
    AppendString(out, member.key(), terminal);
    out.append(": ");
    AppendJson(out, member.value(), depth + 1, terminal);
  });
}

void AppendArray(std::string& out, const Document& array, std::size_t depth, bool terminal) {
  AppendContainer(out, "[]", array, depth,
                  [&](const Document& value) { AppendJson(out, value, depth + 1, terminal); });
}

void AppendBinary(std::string& out, const Document& value, std::size_t depth) {
  AppendContainer(out, "[]", value.get_binary(), depth,
                  [&](std::uint8_t byte) { out.append(std::to_string(byte)); });
}

}  // namespace

void AppendJson(std::string& out, const Document& value, std::size_t depth, bool terminal) {
  switch (value.type()) {
    case Document::value_t::object:
      AppendObject(out, value, depth, terminal);
      break;
    case Document::value_t::array:
      AppendArray(out, value, depth, terminal);
      break;
    case Document::value_t::string:
      AppendString(out, value.get_ref<const std::string&>(), terminal);
      break;
    case Document::value_t::number_float:
    case Document::value_t::number_integer:
    case Document::value_t::number_unsigned:
      AppendJsonNumber(out, value.get<double>());
      break;
    case Document::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      break;
    case Document::value_t::binary:
      AppendBinary(out, value, depth);
      break;
    case Document::value_t::null:
    case Document::value_t::discarded:
      out.append("null");
      break;
  }
}

namespace {

// One document as an element of the top-level array.
void AppendElement(std::string& out, const Document& document, bool first, bool terminal) {
  out.append(first ? "[\n" : ",\n");
  AppendIndent(out, 1);
  AppendJson(out, document, 1, terminal);
}

constexpr std::string_view kNoDocuments = "null";
constexpr std::string_view kEnd = "\n]";

// Blocks are large enough to make the parts few, small enough that the
// space a block leaves unused does not count.
constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

std::string WriteJson(const std::vector<Document>& documents) {
  if (documents.empty()) return std::string(kNoDocuments);
  std::string out;
  out.reserve(documents.size() * 256);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    AppendElement(out, documents[i], i == 0, false);
  }
  out.append(kEnd);
  return out;
}

Status JsonArrayWriter::Add(const Document& document) {
  if (block_.capacity() < kBlockSize) {
    // Room for the block and a typical last document, so that the block is
    // seldom reallocated.
    block_.reserve(kBlockSize + kBlockSize / 16);
  }
  AppendElement(block_, document, count_++ == 0, terminal_);
  if (block_.size() < kBlockSize) return Status::Ok();
  Status taken = sink_(block_);
  block_.clear();
  return taken;
}

Status JsonArrayWriter::Finish() {
  if (count_ == 0) return sink_(kNoDocuments);
  block_.append(kEnd);
  Status taken = sink_(block_);
  block_.clear();
  return taken;
}

}  // namespace render
