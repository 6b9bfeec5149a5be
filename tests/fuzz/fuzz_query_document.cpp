// Fuzzes the reading of query documents typed on the command line: any text
// either fails with a command-line error or gives a valid BSON document,
// never a crash, a leak or an error of another kind.
#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "db/query_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<db::BsonDocument> read = db::ParseQueryDocument(text);
  if (!read.ok()) {
    if (!read.status().usage()) {
      std::fprintf(stderr, "query_document: not a command-line error: %s\n",
                   read.status().message().c_str());
      std::abort();
    }
    return 0;
  }
  std::size_t offset = 0;
  if (!bson_validate(read.value().get(), BSON_VALIDATE_NONE, &offset)) {
    std::fprintf(stderr, "query_document: invalid BSON at %zu\n", offset);
    std::abort();
  }
  return 0;
}
