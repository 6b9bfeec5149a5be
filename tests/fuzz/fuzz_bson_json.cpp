// Fuzzes the way from stored bytes to the JSON export: arbitrary bytes that
// libbson accepts as a document are converted to a Document, written by the
// JSON writer, and read back. The text must be valid JSON that holds the same
// values (texts with each bad UTF-8 byte as U+FFFD), and every number must
// come back bit for bit, the sign of zero included. The export as `dump`
// writes it, told as events straight from the bytes, must be the export of
// the converted Document byte for byte, for a file and for a terminal, and
// fail with the conversion's error whenever the conversion fails; so must a
// Document told as events.
#include <bson/bson.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "db/bson_events.h"
#include "db/document_from_bson.h"
#include "render/json_writer.h"
#include "render/value_events.h"

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "bson_json: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Length of the well-formed UTF-8 sequence at s, or 0 for a bad byte.
size_t SequenceLength(const unsigned char* s, size_t left) {
  auto in = [&](size_t i, unsigned lo, unsigned hi) {
    return i < left && s[i] >= lo && s[i] <= hi;
  };
  unsigned char c = s[0];
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return in(1, lo, hi) && in(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return in(1, lo, hi) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

std::string Sanitized(const std::string& text) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    size_t n = SequenceLength(s + i, text.size() - i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// The value as the export should hold it; false when two keys of one map
// become the same text, which JSON cannot tell apart.
bool Expected(const Json& value, Json& out) {
  if (value.is_string()) {
    out = Sanitized(value.get<std::string>());
  } else if (value.is_array()) {
    out = Json::array();
    for (const Json& element : value) {
      Json converted;
      if (!Expected(element, converted)) return false;
      out.push_back(std::move(converted));
    }
  } else if (value.is_object()) {
    out = Json::object();
    for (const auto& [key, member] : value.items()) {
      std::string name = Sanitized(key);
      if (out.contains(name)) return false;
      if (!Expected(member, out[name])) return false;
    }
  } else {
    out = value;
  }
  return true;
}

// Numbers in the order the writer puts them: members by key bytes, elements
// in order.
void CollectNumbers(const Json& value, std::vector<double>& numbers) {
  if (value.is_number()) {
    numbers.push_back(value.get<double>());
  } else if (value.is_structured()) {
    for (const Json& element : value) CollectNumbers(element, numbers);
  }
}

// Number literals of a JSON text, in order, read as doubles.
std::vector<double> NumbersInText(const std::string& text) {
  std::vector<double> numbers;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t end = text.find_first_not_of("0123456789+-.eE", i);
      numbers.push_back(std::strtod(text.substr(i, end - i).c_str(), nullptr));
      i = end - 1;
    }
  }
  return numbers;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// libbson's validation passes some documents whose later elements cannot be
// read (it stops at the first bad length without saying so); a full walk
// tells them apart. Documents nested deeper than the conversion takes (200
// levels, the outer document being the first) count as not well-formed.
bool Walks(bson_iter_t* iter, int depth) {
  if (depth >= 200) return false;
  while (bson_iter_next(iter)) {
    bson_iter_t child;
    if (BSON_ITER_HOLDS_DOCUMENT(iter) || BSON_ITER_HOLDS_ARRAY(iter)) {
      if (!bson_iter_recurse(iter, &child) || !Walks(&child, depth + 1)) return false;
    } else if (BSON_ITER_HOLDS_CODEWSCOPE(iter)) {
      uint32_t length = 0, scopeLength = 0;
      const uint8_t* scope = nullptr;
      bson_iter_codewscope(iter, &length, &scopeLength, &scope);
      bson_t inner;
      if (!bson_init_static(&inner, scope, scopeLength) || !bson_iter_init(&child, &inner) ||
          !Walks(&child, depth + 1))
        return false;
    }
  }
  return iter->err_off == 0;
}

bool WellFormed(const bson_t& bson) {
  if (!bson_validate(&bson, BSON_VALIDATE_NONE, nullptr)) return false;
  bson_iter_t iter;
  return bson_iter_init(&iter, &bson) && Walks(&iter, 0);
}

// The export of one value, added by add, after a document and before
// another (so that what a value leaves behind shows), or add's error.
struct Export {
  Status status = Status::Ok();
  std::string text;
};

template <class Add>
Export ExportBetween(bool terminal, Add add) {
  Export out;
  render::JsonArrayWriter writer(
      [&out](std::string_view block) {
        out.text.append(block);
        return Status::Ok();
      },
      terminal);
  const db::Document neighbour = {{"n", 1.0}};
  if (!writer.Add(neighbour).ok()) Fail("writing a neighbour failed", "");
  out.status = add(writer);
  if (!writer.Add(neighbour).ok() || !writer.Finish().ok()) Fail("writing a neighbour failed", "");
  return out;
}

// The export told as events from the stored bytes against the export of
// the converted Document.
void CheckEventsExport(const bson_t& bson, const Result<db::Document>& converted) {
  for (const bool terminal : {false, true}) {
    const Export byEvents = ExportBetween(terminal, [&bson](render::JsonArrayWriter& writer) {
      return writer.AddEvents(
          [&bson](render::ValueEvents& events) { return db::EmitBsonEvents(bson, events); });
    });
    const Export byDocument =
        ExportBetween(terminal, [&converted](render::JsonArrayWriter& writer) {
          return converted.ok() ? writer.Add(converted.value()) : converted.status();
        });
    if (byEvents.status.ok() != byDocument.status.ok() ||
        byEvents.status.message() != byDocument.status.message()) {
      Fail("told as events, the document fails otherwise",
           byEvents.status.message() + " / " + byDocument.status.message());
    }
    if (byEvents.text != byDocument.text) {
      Fail("told as events, the document is written otherwise",
           byEvents.text + "\n---\n" + byDocument.text);
    }
    if (!converted.ok()) continue;
    const Export byDocumentEvents =
        ExportBetween(terminal, [&converted](render::JsonArrayWriter& writer) {
          return writer.AddEvents([&converted](render::ValueEvents& events) {
            render::EmitEvents(converted.value(), events);
            return Status::Ok();
          });
        });
    if (byDocumentEvents.text != byDocument.text) {
      Fail("a Document told as events is written otherwise", byDocumentEvents.text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bson_t bson;
  if (!bson_init_static(&bson, data, size)) return 0;
  Result<db::Document> converted = db::DocumentFromBson(bson);
  CheckEventsExport(bson, converted);
  // Whatever the conversion says of bytes that are not well-formed, it must
  // say it without harm.
  if (!WellFormed(bson)) return 0;

  if (!converted.ok()) Fail("a valid document did not convert", converted.status().message());
  const db::Document& document = converted.value();
  if (!document.is_object()) Fail("not an object", "");

  std::string text = render::WriteJson({document});
  Json parsed;
  try {
    parsed = Json::parse(text);
  } catch (const Json::exception& e) {
    Fail("the export is not JSON", std::string(e.what()) + "\n" + text);
  }

  Json expected;
  if (Expected(Json::array({document}), expected) && parsed != expected) {
    Fail("the export reads back different values", text);
  }

  std::vector<double> numbers;
  CollectNumbers(document, numbers);
  std::vector<double> written = NumbersInText(text);
  if (numbers.size() != written.size()) Fail("number count differs", text);
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (!std::isfinite(numbers[i])) Fail("a document holds a non-finite number", text);
    if (!SameBits(numbers[i], written[i])) Fail("a number changed", text);
  }
  return 0;
}
