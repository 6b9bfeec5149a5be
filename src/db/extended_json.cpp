#include "db/extended_json.h"

#include <bson/bson.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "db/bson_walker.h"
#include "render/json_writer.h"
#include "render/number_format.h"

namespace db {
namespace {

// The text of a double wherever Extended JSON writes one: "NaN",
// "Infinity", "-Infinity", else the JSON export's form of the shortest
// digits that read back as the same double, with ".0" added to a text that
// has neither a point nor an exponent, so that a parser reads a double back
// and not an integer (1.0 is "1.0", -0.0 is "-0.0").
void AppendDoubleText(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "Infinity" : "-Infinity";
    return;
  }
  const std::size_t start = out.size();
  render::AppendJsonNumber(out, value);
  if (out.find_first_of(".e", start) == std::string::npos) out += ".0";
}

// The relaxed text of a date from 1970 to 9999, put in text (at least
// kIsoDateSize bytes): "YYYY-MM-DDTHH:MM:SSZ", or with all three digits of
// the milliseconds when there are any, "YYYY-MM-DDTHH:MM:SS.mmmZ". Its
// length.
constexpr std::size_t kIsoDateSize = kDateTextSize + 4;
std::size_t PutIsoDate(std::int64_t ms, char* text) {
  const auto millis = static_cast<unsigned>(ms % 1000);
  std::size_t size = PutDateText(ms - millis, text);  // whole seconds: "...SSZ"
  if (millis != 0) {
    text[size - 1] = '.';
    text[size++] = static_cast<char>('0' + millis / 100);
    text[size++] = static_cast<char>('0' + millis / 10 % 10);
    text[size++] = static_cast<char>('0' + millis % 10);
    text[size++] = 'Z';
  }
  return size;
}

template <class Integer>
void AppendInteger(std::string& out, Integer value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

// Writes stored documents as Extended JSON to out, one value at a time as
// the bytes are read. Indentation levels count from the line a value
// starts on; nesting depth (for the 200-level bound) counts BSON documents
// and arrays only, never the "$" wrappers that Extended JSON adds.
class DocumentText {
 public:
  DocumentText(std::string& out, ExtendedJsonMode mode, bool indented, bool terminal)
      : out_(out),
        strings_(terminal),
        relaxed_(mode == ExtendedJsonMode::Relaxed),
        indented_(indented) {}

  // One document, its first line already indented by level levels.
  WalkOutcome Document(const std::uint8_t* bytes, std::size_t size, int level) {
    bson_iter_t iter;
    if (!bson_iter_init_from_data(&iter, bytes, size)) return WalkOutcome::kCorrupt;
    return Members(iter, false, 1, level);
  }

 private:
  // The rest of iter as an object or (keys dropped, order kept) an array at
  // the given nesting depth, its opening bracket on a line at level.
  WalkOutcome Members(bson_iter_t& iter, bool isArray, int depth, int level) {
    if (depth > kMaxBsonDepth) return WalkOutcome::kTooDeep;
    out_ += isArray ? '[' : '{';
    bool first = true;
    while (bson_iter_next(&iter)) {
      ItemStart(first, level + 1);
      first = false;
      if (!isArray) {
        strings_.Append(out_, std::string_view(bson_iter_key(&iter), bson_iter_key_len(&iter)));
        KeyEnd();
      }
      if (const WalkOutcome written = Value(iter, depth, level + 1); written != WalkOutcome::kOk)
        return written;
    }
    if (StoppedEarly(iter)) return WalkOutcome::kCorrupt;
    Close(isArray ? ']' : '}', first, level);
    return WalkOutcome::kOk;
  }

  // depth: that of the container holding the value; level: that of the
  // line the value starts on.
  WalkOutcome Value(const bson_iter_t& iter, int depth, int level) {
    std::uint32_t size = 0;
    switch (bson_iter_type(&iter)) {
      case BSON_TYPE_UTF8: {
        const char* text = bson_iter_utf8(&iter, &size);
        strings_.Append(out_, std::string_view(text, size));
        return WalkOutcome::kOk;
      }
      case BSON_TYPE_INT32:
        Int32(bson_iter_int32(&iter), level);
        return WalkOutcome::kOk;
      case BSON_TYPE_INT64:
        Int64(bson_iter_int64(&iter), level);
        return WalkOutcome::kOk;
      case BSON_TYPE_DOUBLE:
        Double(bson_iter_double(&iter), level);
        return WalkOutcome::kOk;
      case BSON_TYPE_BOOL:
        out_ += bson_iter_bool(&iter) ? std::string_view("true") : std::string_view("false");
        return WalkOutcome::kOk;
      case BSON_TYPE_NULL:
        out_ += "null";
        return WalkOutcome::kOk;
      case BSON_TYPE_OID:
        ObjectId(*bson_iter_oid(&iter), level);
        return WalkOutcome::kOk;
      case BSON_TYPE_DATE_TIME:
        Date(bson_iter_date_time(&iter), level);
        return WalkOutcome::kOk;
      case BSON_TYPE_DOCUMENT:
        return Container(iter, false, depth + 1, level);
      case BSON_TYPE_ARRAY:
        return Container(iter, true, depth + 1, level);
      case BSON_TYPE_BINARY:
        Binary(iter, level);
        return WalkOutcome::kOk;
      case BSON_TYPE_DECIMAL128:
        Decimal(iter, level);
        return WalkOutcome::kOk;
      case BSON_TYPE_TIMESTAMP:
        Timestamp(iter, level);
        return WalkOutcome::kOk;
      case BSON_TYPE_REGEX:
        Regex(iter, level);
        return WalkOutcome::kOk;
      case BSON_TYPE_UNDEFINED:
        OpenWrapper("\"$undefined\"", level);
        out_ += "true";
        CloseWrapper(level);
        return WalkOutcome::kOk;
      case BSON_TYPE_MINKEY:
        OpenWrapper("\"$minKey\"", level);
        out_ += '1';
        CloseWrapper(level);
        return WalkOutcome::kOk;
      case BSON_TYPE_MAXKEY:
        OpenWrapper("\"$maxKey\"", level);
        out_ += '1';
        CloseWrapper(level);
        return WalkOutcome::kOk;
      case BSON_TYPE_SYMBOL: {
        const char* symbol = bson_iter_symbol(&iter, &size);
        TextWrapper("\"$symbol\"", std::string_view(symbol, size), level);
        return WalkOutcome::kOk;
      }
      case BSON_TYPE_CODE: {
        const char* code = bson_iter_code(&iter, &size);
        TextWrapper("\"$code\"", std::string_view(code, size), level);
        return WalkOutcome::kOk;
      }
      case BSON_TYPE_CODEWSCOPE:
        return CodeWithScope(iter, depth, level);
      case BSON_TYPE_DBPOINTER:
        DbPointer(iter, level);
        return WalkOutcome::kOk;
      default:
        return WalkOutcome::kCorrupt;
    }
  }

  WalkOutcome Container(const bson_iter_t& iter, bool isArray, int depth, int level) {
    bson_iter_t child;
    if (!bson_iter_recurse(&iter, &child)) return WalkOutcome::kCorrupt;
    return Members(child, isArray, depth, level);
  }

  void Int32(std::int32_t value, int level) {
    if (relaxed_) return AppendInteger(out_, value);
    OpenWrapper("\"$numberInt\"", level);
    QuotedInteger(value);
    CloseWrapper(level);
  }

  void Int64(std::int64_t value, int level) {
    if (relaxed_) return AppendInteger(out_, value);
    NumberLong(value, level);
  }

  void NumberLong(std::int64_t value, int level) {
    OpenWrapper("\"$numberLong\"", level);
    QuotedInteger(value);
    CloseWrapper(level);
  }

  void Double(double value, int level) {
    if (relaxed_ && std::isfinite(value)) return AppendDoubleText(out_, value);
    OpenWrapper("\"$numberDouble\"", level);
    out_ += '"';
    AppendDoubleText(out_, value);
    out_ += '"';
    CloseWrapper(level);
  }

  void ObjectId(const bson_oid_t& oid, int level) {
    OpenWrapper("\"$oid\"", level);
    char hex[2 * sizeof oid.bytes];
    PutHex(oid.bytes, sizeof oid.bytes, hex);
    Quoted(std::string_view(hex, sizeof hex));
    CloseWrapper(level);
  }

  // Relaxed gives the ISO-8601 text only where it has four-digit years and
  // no sign: 1970 to 9999.
  void Date(std::int64_t ms, int level) {
    OpenWrapper("\"$date\"", level);
    if (relaxed_ && ms >= 0 && ms < kEndOfYear9999Ms) {
      char text[kIsoDateSize];
      Quoted(std::string_view(text, PutIsoDate(ms, text)));
    } else {
      NumberLong(ms, level + 1);
    }
    CloseWrapper(level);
  }

  void Binary(const bson_iter_t& iter, int level) {
    const BinaryParts binary = ReadBinary(iter);
    OpenWrapper("\"$binary\"", level);
    OpenWrapper("\"base64\"", level + 1);
    out_ += '"';
    AppendBase64(out_, binary.bytes, binary.size);
    out_ += '"';
    NextMember("\"subType\"", level + 1);
    Quoted(std::string_view(binary.subtypeHex, sizeof binary.subtypeHex));
    CloseWrapper(level + 1);
    CloseWrapper(level);
  }

  void Decimal(const bson_iter_t& iter, int level) {
    bson_decimal128_t decimal;
    bson_iter_decimal128(&iter, &decimal);
    char text[BSON_DECIMAL128_STRING];
    bson_decimal128_to_string(&decimal, text);
    OpenWrapper("\"$numberDecimal\"", level);
    Quoted(text);
    CloseWrapper(level);
  }

  void Timestamp(const bson_iter_t& iter, int level) {
    std::uint32_t seconds = 0, increment = 0;
    bson_iter_timestamp(&iter, &seconds, &increment);
    OpenWrapper("\"$timestamp\"", level);
    OpenWrapper("\"t\"", level + 1);
    AppendInteger(out_, seconds);
    NextMember("\"i\"", level + 1);
    AppendInteger(out_, increment);
    CloseWrapper(level + 1);
    CloseWrapper(level);
  }

  // The options as stored, in their stored order: a reader that sorts them
  // gets the same regular expression.
  void Regex(const bson_iter_t& iter, int level) {
    const char* options = nullptr;
    const char* pattern = bson_iter_regex(&iter, &options);
    OpenWrapper("\"$regularExpression\"", level);
    OpenWrapper("\"pattern\"", level + 1);
    strings_.Append(out_, pattern);
    NextMember("\"options\"", level + 1);
    strings_.Append(out_, options);
    CloseWrapper(level + 1);
    CloseWrapper(level);
  }

  void DbPointer(const bson_iter_t& iter, int level) {
    std::uint32_t size = 0;
    const char* collection = nullptr;
    const bson_oid_t* oid = nullptr;
    bson_iter_dbpointer(&iter, &size, &collection, &oid);
    OpenWrapper("\"$dbPointer\"", level);
    OpenWrapper("\"$ref\"", level + 1);
    strings_.Append(out_, std::string_view(collection, size));
    NextMember("\"$id\"", level + 1);
    ObjectId(*oid, level + 2);
    CloseWrapper(level + 1);
    CloseWrapper(level);
  }

  // The scope is a document of its own, one level deeper than the
  // container that holds the code.
  WalkOutcome CodeWithScope(const bson_iter_t& iter, int depth, int level) {
    std::uint32_t codeSize = 0, scopeSize = 0;
    const std::uint8_t* scopeBytes = nullptr;
    const char* code = bson_iter_codewscope(&iter, &codeSize, &scopeSize, &scopeBytes);
    bson_iter_t scope;
    if (!bson_iter_init_from_data(&scope, scopeBytes, scopeSize)) return WalkOutcome::kCorrupt;
    OpenWrapper("\"$code\"", level);
    strings_.Append(out_, std::string_view(code, codeSize));
    NextMember("\"$scope\"", level);
    if (const WalkOutcome written = Members(scope, false, depth + 1, level + 1);
        written != WalkOutcome::kOk)
      return written;
    CloseWrapper(level);
    return WalkOutcome::kOk;
  }

  // {"$key": "text"}, the form of code and symbols.
  void TextWrapper(std::string_view quotedKey, std::string_view text, int level) {
    OpenWrapper(quotedKey, level);
    strings_.Append(out_, text);
    CloseWrapper(level);
  }

  template <class Integer>
  void QuotedInteger(Integer value) {
    out_ += '"';
    AppendInteger(out_, value);
    out_ += '"';
  }

  // Text that needs no escapes (digits, hex, base64, dates) in quotes.
  void Quoted(std::string_view text) {
    out_ += '"';
    out_ += text;
    out_ += '"';
  }

  // The layout. Compact: no whitespace at all. Indented: the JSON
  // export's, two spaces a level; after an opening bracket with items, each
  // item on a line of its own one level deeper, a comma ending every line
  // but the last item's, ": " after keys, the closing bracket on a line of
  // its own back at the container's level; "{}" and "[]" when empty. The
  // "$" wrappers are laid out like any other object.

  // Before an item whose line (when indented) is at level.
  void ItemStart(bool first, int level) {
    if (indented_) {
      out_ += first ? std::string_view("\n") : std::string_view(",\n");
      out_.append(2 * static_cast<std::size_t>(level), ' ');
    } else if (!first) {
      out_ += ',';
    }
  }

  void KeyEnd() { out_ += indented_ ? std::string_view(": ") : std::string_view(":"); }

  void Close(char bracket, bool empty, int level) {
    if (indented_ && !empty) {
      out_ += '\n';
      out_.append(2 * static_cast<std::size_t>(level), ' ');
    }
    out_ += bracket;
  }

  // A wrapper object at level with its first member's key (which needs no
  // escapes), ready for that member's value.
  void OpenWrapper(std::string_view quotedKey, int level) {
    out_ += '{';
    ItemStart(true, level + 1);
    out_ += quotedKey;
    KeyEnd();
  }

  // The next member of the wrapper object at level, ready for its value.
  void NextMember(std::string_view quotedKey, int level) {
    ItemStart(false, level + 1);
    out_ += quotedKey;
    KeyEnd();
  }

  void CloseWrapper(int level) { Close('}', false, level); }

  std::string& out_;
  render::JsonStringWriter strings_;
  const bool relaxed_;
  const bool indented_;
};

}  // namespace

// The block being filled and the writer of documents to it.
class ExtendedJsonWriter::Text {
 public:
  Text(ExtendedJsonMode mode, bool lines, bool terminal) : document(block, mode, !lines, terminal) {
    // Room for the block and a typical last document, so that the block is
    // seldom reallocated.
    block.reserve(render::kJsonBlockBytes + render::kJsonBlockBytes / 16);
  }

  std::string block;
  DocumentText document;
};

ExtendedJsonWriter::ExtendedJsonWriter(Sink sink, ExtendedJsonMode mode, bool lines,
                                       bool forTerminal)
    : sink_(std::move(sink)),
      text_(std::make_unique<Text>(mode, lines, forTerminal)),
      lines_(lines) {}

ExtendedJsonWriter::~ExtendedJsonWriter() = default;

Status ExtendedJsonWriter::Add(const std::uint8_t* bytes, std::size_t size) {
  std::string& block = text_->block;
  const std::size_t before = block.size();
  if (!lines_) block += count_ == 0 ? std::string_view("[\n  ") : std::string_view(",\n  ");
  const WalkOutcome written = text_->document.Document(bytes, size, lines_ ? 0 : 1);
  if (written != WalkOutcome::kOk) {
    block.resize(before);
    return StatusOf(written);
  }
  if (lines_) block += '\n';
  ++count_;
  if (block.size() < render::kJsonBlockBytes) return Status::Ok();
  Status taken = sink_(block);
  block.clear();
  return taken;
}

Status ExtendedJsonWriter::Finish() {
  std::string& block = text_->block;
  if (!lines_) block += count_ == 0 ? std::string_view("[]") : std::string_view("\n]");
  if (block.empty()) return Status::Ok();
  Status taken = sink_(block);
  block.clear();
  return taken;
}

const std::vector<std::vector<std::string>>& ExtendedJsonModeNames() {
  static const std::vector<std::vector<std::string>> names = {{"canonical"}, {"relaxed"}};
  return names;
}

}  // namespace db
