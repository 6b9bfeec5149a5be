#include "render/json_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Where the two layouts differ: the indented one puts each item of a
// container on a line of its own, indented two spaces a level, and a space
// after each key's colon; the compact one (JSON Lines) puts no white space
// at all.
struct Layout {
  std::string_view firstItem;  // before the first item of a container
  std::string_view nextItem;   // before each later one
  std::string_view colon;      // between a key and its value
  std::string_view lastItem;   // after the last item, before the indent of the closing bracket
  std::size_t indentUnit;      // spaces per level
};

constexpr Layout kIndented{"\n", ",\n", ": ", "\n", 2};
constexpr Layout kCompact{"", ",", ":", "", 0};

// The text of a JsonArrayWriter. A value's text is made of many small pieces
// (quotes, indents, keys, punctuation): they are put at the end of one
// buffer through calls that are inlined, since appending each to a string
// would cost a library call or two apiece. The text can also be read back
// and cut short, since the members of a map told as events are put in key
// order only once the map ends.
class Block {
 public:
  Block() { Reallocate(kInitialSize); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  void Put(char c) {
    Room(1);
    bytes_[size_++] = c;
  }

  void Put(std::string_view text) {
    Room(text.size());
    std::memcpy(bytes_.get() + size_, text.data(), text.size());
    size_ += text.size();
  }

  void PutSpaces(std::size_t count) {
    // Indents are short: spaces put in a block of fixed size, of which count
    // are kept, cost less than a call to memset.
    constexpr std::size_t kShort = 32;
    if (count > kShort) {
      Room(count);
      std::memset(bytes_.get() + size_, ' ', count);
    } else {
      Room(kShort);
      std::memset(bytes_.get() + size_, ' ', kShort);
    }
    size_ += count;
  }

  std::size_t size() const { return size_; }
  std::string_view View() const { return {bytes_.get(), size_}; }
  std::string_view View(std::size_t from, std::size_t to) const {
    return {bytes_.get() + from, to - from};
  }

  // Drops the bytes from size on.
  void CutTo(std::size_t size) { size_ = size; }

  void Reserve(std::size_t capacity) {
    if (capacity > capacity_) Reallocate(capacity);
  }

 private:
  static constexpr std::size_t kInitialSize = 4096;

  void Room(std::size_t count) {
    if (capacity_ - size_ < count) Grow(count);
  }

  // Kept out of Put, which is inlined at each of its many uses.
  [[gnu::noinline]] void Grow(std::size_t count) {
    Reallocate(std::max(2 * capacity_, size_ + count));
  }

  void Reallocate(std::size_t capacity) {
    // Left uninitialised: every byte is written before it is read. (Not
    // make_unique_for_overwrite, which libc++ has only from version 16.)
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Writes values in the export's layout to a Block.
class JsonText {
 public:
  JsonText(Block& out, bool terminal, const Layout& layout = kIndented)
      : text_(out),
        actions_(terminal ? kTerminalActions : kFileActions),
        terminal_(terminal),
        layout_(layout) {}

  // What goes before a document of the top-level array: the array's opening
  // bracket or the comma after the document before, then the first line's
  // indent.
  void ElementStart(bool first) {
    text_.Put(first ? std::string_view("[\n") : std::string_view(",\n"));
    Indent(1);
  }

  // One document as an element of the top-level array.
  void Element(const Document& document, bool first) {
    ElementStart(first);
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
        Bool(value.get<bool>());
        break;
      case Document::value_t::binary:
        Binary(value.get_binary(), depth);
        break;
      case Document::value_t::null:
      case Document::value_t::discarded:
        Null();
        break;
    }
  }

  void Indent(std::size_t depth) {
    if (layout_.indentUnit != 0) text_.PutSpaces(layout_.indentUnit * depth);
  }

  const Layout& layout() const { return layout_; }

  // A table row as an object: each column a member, in column order,
  // holding the document's field of that name or null.
  void Row(const std::vector<std::string>& columns, const Document& document, std::size_t depth) {
    Container("{}", columns, depth, [&](const std::string& column) {
      String(column);
      text_.Put(layout_.colon);
      const auto found = document.is_object() ? document.find(column) : document.end();
      if (found == document.end()) {
        Null();
      } else {
        Value(*found, depth + 1);
      }
    });
  }

  void Bool(bool value) { text_.Put(value ? std::string_view("true") : std::string_view("false")); }

  void Null() { text_.Put("null"); }

  void Number(double value) {
    number_.clear();
    AppendJsonNumber(number_, value);
    text_.Put(number_);
  }

  // A binary value, as the list of its bytes.
  template <class Bytes>
  void Binary(const Bytes& bytes, std::size_t depth) {
    Container("[]", bytes, depth, [&](std::uint8_t byte) { text_.Put(std::to_string(byte)); });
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

 private:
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
      text_.Put(first ? layout_.firstItem : layout_.nextItem);
      first = false;
      Indent(depth + 1);
      putItem(item);
    }
    text_.Put(layout_.lastItem);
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
      text_.Put(layout_.colon);
      Value(member.second, depth + 1);
    });
  }

  void Array(const Document& array, std::size_t depth) {
    Container("[]", array, depth, [&](const Document& value) { Value(value, depth + 1); });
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

  Block& text_;
  const ByteActions& actions_;
  const bool terminal_;
  const Layout& layout_;
  std::string number_;  // a number's text, before it is put
};

// The first eight bytes of key as a number that orders as they do (the
// order of the unsigned bytes, shorter keys padded with zeros): most pairs of
// keys are ordered by it alone.
std::uint64_t KeyPrefix(std::string_view key) {
  if (key.size() >= 8) {
    std::uint64_t word;
    std::memcpy(&word, key.data(), sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }
  std::uint64_t prefix = 0;
  for (const char c : key) prefix = (prefix << 8) | static_cast<unsigned char>(c);
  return key.empty() ? 0 : prefix << (8 * (8 - key.size()));
}

// The text of one value told as events, written to a Block as they arrive.
//
// A map's members are told in any order, and a key may come more than once,
// but the export wants them in key order, each key once. So each member's
// text (indent, key, value) is written where it falls and noted; when the
// map ends, the texts are put in place in key order, the last of equal keys
// kept. Most maps told in key order already (the "$" maps of kinds without
// a JSON form) are then left as written. A map inside another is finished,
// in place, before the outer one goes on, so the outer one moves it as one
// text. The notes and the scratch space are kept from value to value.
class JsonEvents final : public ValueEvents {
 public:
  JsonEvents(Block& out, bool terminal, const Layout& layout = kIndented)
      : out_(out), json_(out, terminal, layout), layout_(layout) {}
  JsonEvents(const JsonEvents&) = delete;
  JsonEvents& operator=(const JsonEvents&) = delete;

  // Starts a value whose first line is already indented by depth levels,
  // forgetting what is left of an unfinished one.
  void Begin(std::size_t depth) {
    depth_ = depth;
    open_.clear();
    members_.clear();
    keys_.CutTo(0);
  }

  void StartObject() override { Open(true); }

  void Key(std::string_view key) override {
    Container& map = open_.back();
    const std::uint64_t prefix = KeyPrefix(key);
    if (map.count != 0) {
      Member& before = members_.back();
      before.end = out_.size();
      if (map.inKeyOrder && !KeyBefore(before, prefix, key)) map.inKeyOrder = false;
    }
    out_.Put(map.count == 0 ? layout_.firstItem : layout_.nextItem);
    members_.push_back({prefix, keys_.size(), key.size(), out_.size(), 0});
    keys_.Put(key);
    ++map.count;
    json_.Indent(map.depth + 1);
    json_.String(key);
    out_.Put(layout_.colon);
  }

  void EndObject() override {
    const Container map = open_.back();
    open_.pop_back();
    if (map.count == 0) {
      out_.Put('}');
      return;
    }
    members_.back().end = out_.size();
    if (!map.inKeyOrder) PutInKeyOrder(map);
    Close(map, '}');
    keys_.CutTo(members_[map.firstMember].key);
    members_.resize(map.firstMember);
  }

  void StartArray() override { Open(false); }

  void EndArray() override {
    const Container list = open_.back();
    open_.pop_back();
    if (list.count == 0) {
      out_.Put(']');
      return;
    }
    Close(list, ']');
  }

  void String(std::string_view text) override {
    ValueStart();
    json_.String(text);
  }

  void Number(double value) override {
    ValueStart();
    json_.Number(value);
  }

  void Bool(bool value) override {
    ValueStart();
    json_.Bool(value);
  }

  void Null() override {
    ValueStart();
    json_.Null();
  }

  void Binary(std::span<const std::uint8_t> bytes) override {
    const std::size_t depth = ValueDepth();
    ValueStart();
    json_.Binary(bytes, depth);
  }

 private:
  struct Container {
    std::size_t start;        // where its opening bracket is
    std::size_t depth;        // the indentation of its first line
    std::size_t firstMember;  // its first member in members_ (maps)
    std::size_t count = 0;    // members or elements so far
    bool object;
    bool inKeyOrder = true;  // each key so far after the one before (maps)
  };

  struct Member {
    std::uint64_t prefix;  // KeyPrefix of its key
    std::size_t key;       // where its key is in keys_
    std::size_t keySize;
    std::size_t text;  // where its text (indent, key, value) begins
    std::size_t end;   // and ends, once known
  };

  // Indentation of the first line of the value about to be told.
  std::size_t ValueDepth() const { return open_.empty() ? depth_ : open_.back().depth + 1; }

  // In a list, each element goes on a line of its own; a member's line was
  // begun by its key, and a value outside any container by the caller.
  void ValueStart() {
    if (open_.empty()) return;
    Container& list = open_.back();
    if (list.object) return;
    out_.Put(list.count == 0 ? layout_.firstItem : layout_.nextItem);
    ++list.count;
    json_.Indent(list.depth + 1);
  }

  void Open(bool object) {
    const std::size_t depth = ValueDepth();
    ValueStart();
    open_.push_back({out_.size(), depth, members_.size(), 0, object});
    out_.Put(object ? '{' : '[');
  }

  // The end of a container with items: its closing bracket on a line of
  // its own.
  void Close(const Container& container, char bracket) {
    out_.Put(layout_.lastItem);
    json_.Indent(container.depth);
    out_.Put(bracket);
  }

  std::string_view KeyOf(const Member& member) const {
    return keys_.View(member.key, member.key + member.keySize);
  }

  bool KeyBefore(const Member& member, std::uint64_t prefix, std::string_view key) const {
    if (member.prefix != prefix) return member.prefix < prefix;
    return KeyOf(member) < key;
  }

  // Rewrites the map's text from its opening bracket: its members in key
  // order (equal keys in the order told, so that the last of them is known),
  // each key once.
  void PutInKeyOrder(const Container& map) {
    // The documents of a result mostly store the same fields in the same
    // order: the order found for the last document then serves again.
    const bool document = open_.empty();
    if (document && SameKeysAsLastDocument(map)) {
      order_ = lastOrder_;
    } else {
      SortMembers(map);
      if (document) RememberOrder(map);
    }
    scratch_.CutTo(0);
    scratch_.Put('{');
    bool first = true;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const Member& member = members_[order_[i].member];
      const bool replacedLater = i + 1 < order_.size() &&
                                 order_[i].prefix == order_[i + 1].prefix &&
                                 KeyOf(member) == KeyOf(members_[order_[i + 1].member]);
      if (replacedLater) continue;
      scratch_.Put(first ? layout_.firstItem : layout_.nextItem);
      first = false;
      scratch_.Put(out_.View(member.text, member.end));
    }
    out_.CutTo(map.start);
    out_.Put(scratch_.View());
  }

  // Sorted as small records, rather than through the members, which are
  // larger and further away.
  void SortMembers(const Container& map) {
    order_.clear();
    for (std::size_t i = map.firstMember; i < members_.size(); ++i) {
      order_.push_back({members_[i].prefix, i});
    }
    std::sort(order_.begin(), order_.end(), [this](const SortKey& a, const SortKey& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      const int order = KeyOf(members_[a.member]).compare(KeyOf(members_[b.member]));
      if (order != 0) return order < 0;
      return a.member < b.member;
    });
  }

  // The keys of a map told outside any other are those of the last such
  // map, told in the same order.
  bool SameKeysAsLastDocument(const Container& map) const {
    if (members_.size() - map.firstMember != lastKeySizes_.size()) return false;
    for (std::size_t i = 0; i < lastKeySizes_.size(); ++i) {
      if (members_[map.firstMember + i].keySize != lastKeySizes_[i]) return false;
    }
    const std::size_t keys = members_[map.firstMember].key;
    return keys_.View(keys, keys_.size()) == lastKeys_;
  }

  void RememberOrder(const Container& map) {
    lastOrder_ = order_;
    lastKeySizes_.clear();
    for (std::size_t i = map.firstMember; i < members_.size(); ++i) {
      lastKeySizes_.push_back(members_[i].keySize);
    }
    lastKeys_.assign(keys_.View(members_[map.firstMember].key, keys_.size()));
  }

  struct SortKey {
    std::uint64_t prefix;
    std::size_t member;
  };

  Block& out_;
  JsonText json_;
  const Layout& layout_;
  std::size_t depth_ = 0;        // of the value being told
  std::vector<Container> open_;  // outermost first
  std::vector<Member> members_;  // of the open maps, outermost first
  Block keys_;                   // the keys of members_, back to back
  std::vector<SortKey> order_;   // scratch: members in key order
  Block scratch_;                // scratch: a map's text in key order
  // The last map told outside any other: its keys as told, and their order.
  std::string lastKeys_;
  std::vector<std::size_t> lastKeySizes_;
  std::vector<SortKey> lastOrder_;
};

constexpr std::string_view kNoDocuments = "null";
constexpr std::string_view kEnd = "\n]";

// JSON Lines are compact: one document a line, no white space.
const Layout& LayoutOf(JsonForm form) {
  return form == JsonForm::Lines ? kCompact : kIndented;
}

}  // namespace

// The block being filled and the writers of its two ways in.
class JsonArrayWriter::Text {
 public:
  Text(bool terminal, JsonForm form)
      : json(block, terminal, LayoutOf(form)), events(block, terminal, LayoutOf(form)) {
    // Room for the block and a typical last document, so that the block is
    // seldom reallocated.
    block.Reserve(kJsonBlockBytes + kJsonBlockBytes / 16);
  }

  Block block;
  JsonText json;
  JsonEvents events;
};

void AppendJson(std::string& out, const Document& value, std::size_t depth, bool terminal) {
  Block block;
  JsonText(block, terminal).Value(value, depth);
  out.append(block.View());
}

void AppendJsonString(std::string& out, std::string_view text, bool terminal) {
  JsonStringWriter(terminal).Append(out, text);
}

class JsonStringWriter::Scratch {
 public:
  explicit Scratch(bool terminal) : json(block, terminal) {}
  Block block;
  JsonText json;
};

JsonStringWriter::JsonStringWriter(bool terminal) : scratch_(std::make_unique<Scratch>(terminal)) {}

JsonStringWriter::~JsonStringWriter() = default;

void JsonStringWriter::Append(std::string& out, std::string_view text) {
  scratch_->block.CutTo(0);
  scratch_->json.String(text);
  out.append(scratch_->block.View());
}

std::string WriteJson(const std::vector<Document>& documents) {
  if (documents.empty()) return std::string(kNoDocuments);
  Block block;
  JsonText json(block, false);
  for (std::size_t i = 0; i < documents.size(); ++i) json.Element(documents[i], i == 0);
  block.Put(kEnd);
  return std::string(block.View());
}

JsonArrayWriter::JsonArrayWriter(Sink sink, bool forTerminal, JsonForm form)
    : sink_(std::move(sink)), form_(form), text_(std::make_unique<Text>(forTerminal, form)) {}

JsonArrayWriter::~JsonArrayWriter() = default;

Status JsonArrayWriter::Add(const Document& document) {
  if (form_ == JsonForm::Array) text_->json.ElementStart(count_ == 0);
  text_->json.Value(document, form_ == JsonForm::Array ? 1 : 0);
  ++count_;
  return Added();
}

Status JsonArrayWriter::AddEvents(const ValueEmitter& emit) {
  const std::size_t before = text_->block.size();
  if (form_ == JsonForm::Array) text_->json.ElementStart(count_ == 0);
  text_->events.Begin(form_ == JsonForm::Array ? 1 : 0);
  if (Status emitted = emit(text_->events); !emitted.ok()) {
    text_->block.CutTo(before);
    return emitted;
  }
  ++count_;
  return Added();
}

Status JsonArrayWriter::Added() {
  Block& block = text_->block;
  if (form_ == JsonForm::Lines) block.Put('\n');
  if (block.size() < kJsonBlockBytes) return Status::Ok();
  Status taken = sink_(block.View());
  block.CutTo(0);
  return taken;
}

Status JsonArrayWriter::Finish() {
  Block& block = text_->block;
  if (form_ == JsonForm::Array) {
    if (count_ == 0) return sink_(kNoDocuments);
    block.Put(kEnd);
  }
  if (block.size() == 0) return Status::Ok();
  Status taken = sink_(block.View());
  block.CutTo(0);
  return taken;
}

void AppendJsonRow(std::string& out, const std::vector<std::string>& columns,
                   const Document& document, JsonForm form, bool terminal) {
  Block block;
  JsonText(block, terminal, LayoutOf(form)).Row(columns, document, form == JsonForm::Array ? 1 : 0);
  out.append(block.View());
}

}  // namespace render
