// Fuzzes the lossless export: arbitrary bytes given to ExtendedJsonWriter as
// one stored document, in both modes and both layouts. Bytes libbson does
// not accept as a document must fail; a document that is written must be
// valid JSON, and the indented array and JSON Lines must hold the same
// value, members in the same order. Nothing may crash, leak or read out of
// bounds on the way.
#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/extended_json.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "extended_json: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// The writer's whole text for one document, or the empty optional on the
// writer's error.
bool Write(const std::uint8_t* data, std::size_t size, db::ExtendedJsonMode mode, bool lines,
           std::string& text) {
  db::ExtendedJsonWriter writer(
      [&text](std::string_view block) {
        text.append(block);
        return Status::Ok();
      },
      mode, lines, false);
  if (!writer.Add(data, size).ok()) return false;
  return writer.Finish().ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bson_t document;
  const bool wellFormedHeader = bson_init_static(&document, data, size);
  for (const db::ExtendedJsonMode mode :
       {db::ExtendedJsonMode::Canonical, db::ExtendedJsonMode::Relaxed}) {
    std::string array;
    std::string lines;
    const bool arrayWritten = Write(data, size, mode, false, array);
    const bool linesWritten = Write(data, size, mode, true, lines);
    if (arrayWritten != linesWritten) Fail("layouts disagree on failing", array + "\n" + lines);
    if (!arrayWritten) continue;
    if (!wellFormedHeader) Fail("written although libbson refuses the bytes", lines);
    if (lines.empty() || lines.back() != '\n' || lines.find('\n') != lines.size() - 1) {
      Fail("not one line", lines);
    }
    if (!OrderedJson::accept(array) || !OrderedJson::accept(lines)) {
      Fail("not JSON", array + "\n" + lines);
    }
    const OrderedJson fromArray = OrderedJson::parse(array);
    const OrderedJson fromLines = OrderedJson::parse(lines);
    if (fromArray.size() != 1 || fromArray[0] != fromLines) {
      Fail("layouts disagree", array + "\n" + lines);
    }
  }
  return 0;
}
