#include "render/json_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/utf8.h"
#include "render/number_format.h"

namespace render {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// What the export does with each byte of a text: most are copied as they
// are; the quote, the backslash, the three HTML-sensitive characters and the
// controls below U+0020 are escaped; a byte from 0x80 up starts a sequence
// that is decoded to learn whether it is valid and whether it is escaped
// (and for a terminal DEL, too). Looked up rather than tested, since every
// byte of the export passes here.
enum class ByteAction : unsigned char { kCopy, kEscape, kDecode };
using ByteActions = std::array<ByteAction, 256>;

constexpr ByteActions MakeByteActions(bool terminal) {
  ByteActions actions{};
  for (unsigned c = 0; c < 256; ++c) {
    if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') {
      actions[c] = ByteAction::kEscape;
    } else if (c >= 0x80 || (terminal && c == 0x7F)) {
      actions[c] = ByteAction::kDecode;
    } else {
      actions[c] = ByteAction::kCopy;
    }
  }
  return actions;
}

constexpr ByteActions kFileActions = MakeByteActions(false);
constexpr ByteActions kTerminalActions = MakeByteActions(true);

// Code points written as "\uHHHH" although JSON allows them raw: the line
// and paragraph separators always, and for a terminal also DEL, the C1
// controls and the bidi controls, which a terminal would act on (the same
// value either way).
bool EscapedCodePoint(char32_t cp, bool terminal) {
  if (cp == 0x2028 || cp == 0x2029) return true;
  return terminal && (cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
                      (cp >= 0x2066 && cp <= 0x2069));
}

// Where the first eight bytes from pos on that are not all plain printable
// ASCII begin (or where fewer than eight are left): words of eight bytes
// are tested at once, since nearly every byte of a text is copied as it is.
// DEL counts as not plain, as it is for a terminal; the byte by byte walk
// that follows decides what becomes of each byte.
std::size_t SkipPlainWords(std::string_view text, std::size_t pos) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  // Nonzero when some byte of v is zero.
  const auto anyZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  while (text.size() - pos >= 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + pos, sizeof w);
    const std::uint64_t control = (w - 0x20 * kOnes) & ~w & kHigh;  // a byte below 0x20
    const std::uint64_t high = ((w + kOnes) | w) & kHigh;           // a byte from 0x7F up
    // '"' and '&' are the bytes b with b | 0x04 == 0x26; '<' and '>' those
    // with b | 0x02 == 0x3E.
    const std::uint64_t quoteOrAmpersand = anyZero((w | 0x04 * kOnes) ^ (0x26 * kOnes));
    const std::uint64_t angle = anyZero((w | 0x02 * kOnes) ^ (0x3E * kOnes));
    const std::uint64_t backslash = anyZero(w ^ (0x5C * kOnes));
    if ((control | high | quoteOrAmpersand | angle | backslash) != 0) break;
    pos += 8;
  }
  return pos;
}

// Text on its way to the end of a string. A value's text is made of many
// small pieces (quotes, indents, keys, punctuation): they are gathered here
// and appended in blocks, since appending each to the string would cost a
// library call or two apiece.
class TextBuffer {
 public:
  explicit TextBuffer(std::string& out) : out_(out) {}
  ~TextBuffer() { Flush(); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  void Put(char c) {
    if (used_ == kSize) Flush();
    bytes_[used_++] = c;
  }

  void Put(std::string_view text) {
    if (text.size() > kSize - used_) return PutLarge(text);
    std::memcpy(bytes_ + used_, text.data(), text.size());
    used_ += text.size();
  }

  void PutSpaces(std::size_t count) {
    if (count > kSize - used_) {
      Flush();
      if (count > kSize) {
        out_.append(count, ' ');
        return;
      }
    }
    std::memset(bytes_ + used_, ' ', count);
    used_ += count;
  }

 private:
  static constexpr std::size_t kSize = 4096;

  void Flush() {
    out_.append(bytes_, used_);
    used_ = 0;
  }

  // Kept out of Put, which is inlined at each of its many uses.
  [[gnu::noinline]] void PutLarge(std::string_view text) {
    Flush();
    if (text.size() > kSize) {
      out_.append(text);
    } else {
      Put(text);
    }
  }

  std::string& out_;
  char bytes_[kSize];
  std::size_t used_ = 0;
};

// Writes values in the export's layout.
class JsonText {
 public:
  JsonText(std::string& out, bool terminal)
      : text_(out), actions_(terminal ? kTerminalActions : kFileActions), terminal_(terminal) {}

  // One document as an element of the top-level array.
  void Element(const Document& document, bool first) {
    text_.Put(first ? std::string_view("[\n") : std::string_view(",\n"));
    Indent(1);
    Value(document, 1);
  }

  // depth: the indentation of the value's first line.
  void Value(const Document& value, std::size_t depth) {
    switch (value.type()) {
      case Document::value_t::object:
        Object(value, depth);
        break;
      case Document::value_t::array:
        Array(value, depth);
        break;
      case Document::value_t::string:
        String(value.get_ref<const std::string&>());
        break;
      case Document::value_t::number_float:
      case Document::value_t::number_integer:
      case Document::value_t::number_unsigned:
        Number(value.get<double>());
        break;
      case Document::value_t::boolean:
        text_.Put(value.get<bool>() ? std::string_view("true") : std::string_view("false"));
        break;
      case Document::value_t::binary:
        Binary(value, depth);
        break;
      case Document::value_t::null:
      case Document::value_t::discarded:
        text_.Put("null");
        break;
    }
  }

 private:
  void Indent(std::size_t depth) { text_.PutSpaces(2 * depth); }

  // A container: "{}" or "[]" when empty, else each item on a line of its
  // own one level deeper, separated by commas, the closing bracket back at
  // the container's level.
  template <class Items, class PutItem>
  void Container(const char* brackets, const Items& items, std::size_t depth, PutItem putItem) {
    if (items.begin() == items.end()) {
      text_.Put(std::string_view(brackets, 2));
      return;
    }
    text_.Put(brackets[0]);
    bool first = true;
    for (const auto& item : items) {
      text_.Put(first ? std::string_view("\n") : std::string_view(",\n"));
      first = false;
      Indent(depth + 1);
      putItem(item);
    }
    text_.Put('\n');
    Indent(depth);
    text_.Put(brackets[1]);
  }

  void Object(const Document& object, std::size_t depth) {
    // The map keeps its keys in byte order already (std::string comparison
    // is by unsigned bytes), which is the order the export wants. Its
    // members are read directly: items() would make a proxy for each.
    const Document::object_t& members = object.get_ref<const Document::object_t&>();
    Container("{}", members, depth, [&](const auto& member) {
      String(member.first);
      text_.Put(": ");
      Value(member.second, depth + 1);
    });
  }

  void Array(const Document& array, std::size_t depth) {
    Container("[]", array, depth, [&](const Document& value) { Value(value, depth + 1); });
  }

  void Binary(const Document& value, std::size_t depth) {
    Container("[]", value.get_binary(), depth,
              [&](std::uint8_t byte) { text_.Put(std::to_string(byte)); });
  }

  void Number(double value) {
    number_.clear();
    AppendJsonNumber(number_, value);
    text_.Put(number_);
  }

  // Copies text in runs, stopping only at the bytes that are not copied as
  // they are.
  void String(std::string_view text) {
    text_.Put('"');
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t pos = 0;
    while ((pos = SkipPlainWords(text, pos)) < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      const ByteAction action = actions_[c];
      if (action == ByteAction::kCopy) {
        ++pos;
        continue;
      }
      if (action == ByteAction::kDecode) {
        const DecodedCodePoint decoded = DecodeUtf8(text, pos);
        if (decoded.size != 0 && !EscapedCodePoint(decoded.codePoint, terminal_)) {
          pos += decoded.size;
          continue;
        }
        text_.Put(text.substr(run, pos - run));
        if (decoded.size == 0) {
          text_.Put("\xEF\xBF\xBD");  // U+FFFD for each byte that is not UTF-8
          pos += 1;
        } else {
          CodePointEscape(decoded.codePoint);
          pos += decoded.size;
        }
        run = pos;
        continue;
      }
      text_.Put(text.substr(run, pos - run));
      Escape(c);
      ++pos;
      run = pos;
    }
    text_.Put(text.substr(run));
    text_.Put('"');
  }

  void Escape(unsigned char c) {
    switch (c) {
      case '"':
        text_.Put("\\\"");
        return;
      case '\\':
        text_.Put("\\\\");
        return;
      case '<':
        text_.Put("\\u003c");
        return;
      case '>':
        text_.Put("\\u003e");
        return;
      case '&':
        text_.Put("\\u0026");
        return;
      case '\n':
        text_.Put("\\n");
        return;
      case '\r':
        text_.Put("\\r");
        return;
      case '\t':
        text_.Put("\\t");
        return;
      default:
        CodePointEscape(c);
    }
  }

  void CodePointEscape(char32_t cp) {
    const char escape[] = {
        '\\',          'u', kHex[(cp >> 12) & 0xF], kHex[(cp >> 8) & 0xF], kHex[(cp >> 4) & 0xF],
        kHex[cp & 0xF]};
    text_.Put(std::string_view(escape, sizeof escape));
  }

  TextBuffer text_;
  const ByteActions& actions_;
  const bool terminal_;
  std::string number_;  // a number's text, before it is put
};

constexpr std::string_view kNoDocuments = "null";
constexpr std::string_view kEnd = "\n]";

// Blocks are large enough to make the parts few, small enough that the
// space a block leaves unused does not count.
constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

void AppendJson(std::string& out, const Document& value, std::size_t depth, bool terminal) {
  JsonText(out, terminal).Value(value, depth);
}

std::string WriteJson(const std::vector<Document>& documents) {
  if (documents.empty()) return std::string(kNoDocuments);
  std::string out;
  out.reserve(documents.size() * 256);
  {
    // The text is in out once json has put its last piece, when it ends.
    JsonText json(out, false);
    for (std::size_t i = 0; i < documents.size(); ++i) json.Element(documents[i], i == 0);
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
  JsonText(block_, terminal_).Element(document, count_++ == 0);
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
