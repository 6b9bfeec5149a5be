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

void AppendString(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (IsPlain(c)) {
      ++pos;
      continue;
    }
    if (c >= 0x80) {
      const DecodedCodePoint decoded = DecodeUtf8(text, pos);
      if (decoded.size != 0 && decoded.codePoint != 0x2028 && decoded.codePoint != 0x2029) {
        pos += decoded.size;
        continue;
      }
      out.append(text.data() + run, pos - run);
      if (decoded.size == 0) {
        out.append("\xEF\xBF\xBD");  // U+FFFD for each byte that is not UTF-8
        pos += 1;
      } else {
        out.append(decoded.codePoint == 0x2028 ? "\\u2028" : "\\u2029");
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

void AppendObject(std::string& out, const Document& object, std::size_t depth) {
  // The map keeps its keys in byte order already (std::string comparison is
  // by unsigned bytes), which is the order the export wants.
  AppendContainer(out, "{}", object.items(), depth, [&](const auto& member) {
    AppendString(out, member.key());
    out.append(": ");
    AppendJson(out, member.value(), depth + 1);
  });
}

void AppendArray(std::string& out, const Document& array, std::size_t depth) {
  AppendContainer(out, "[]", array, depth,
                  [&](const Document& value) { AppendJson(out, value, depth + 1); });
}

void AppendBinary(std::string& out, const Document& value, std::size_t depth) {
  AppendContainer(out, "[]", value.get_binary(), depth,
                  [&](std::uint8_t byte) { out.append(std::to_string(byte)); });
}

}  // namespace

void AppendJson(std::string& out, const Document& value, std::size_t depth) {
  switch (value.type()) {
    case Document::value_t::object:
      AppendObject(out, value, depth);
      break;
    case Document::value_t::array:
      AppendArray(out, value, depth);
      break;
    case Document::value_t::string:
      AppendString(out, value.get_ref<const std::string&>());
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
void AppendElement(std::string& out, const Document& document, bool first) {
  out.append(first ? "[\n" : ",\n");
  AppendIndent(out, 1);
  AppendJson(out, document, 1);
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
  for (std::size_t i = 0; i < documents.size(); ++i) AppendElement(out, documents[i], i == 0);
  out.append(kEnd);
  return out;
}

void JsonArrayWriter::Add(const Document& document) {
  if (blocks_.empty() || blocks_.back().size() >= kBlockSize) {
    blocks_.emplace_back();
    // Room for the block and a typical last document, so that the block is
    // seldom reallocated.
    blocks_.back().reserve(kBlockSize + kBlockSize / 16);
  }
  AppendElement(blocks_.back(), document, count_++ == 0);
}

std::vector<std::string_view> JsonArrayWriter::Finish() {
  if (count_ == 0) return {kNoDocuments};
  std::vector<std::string_view> parts(blocks_.begin(), blocks_.end());
  parts.push_back(kEnd);
  return parts;
}

}  // namespace render
