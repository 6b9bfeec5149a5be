// Fuzzes the reading of what the device's database sends: arbitrary bytes as
// a whole message, read as the reply to its own responseTo (so that most
// inputs get past the check of the request they answer), and, when the
// reply is accepted, its document read as a cursor's reply. Whatever the
// bytes, reading ends with a reply or an error: no crash, no read outside
// the message, and an accepted document is whole, and so is every entry of
// a batch that the cursor walk takes.
#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/cursor_reply.h"
#include "wire/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string message(reinterpret_cast<const char*>(data), size);
  const std::int32_t requestTo = size >= 12 ? wire::Int32At(message, 8) : 0;
  Result<wire::Reply> reply = wire::ReadReply(message, requestTo);
  if (!reply.ok()) {
    if (reply.status().message().empty()) std::abort();
    return 0;
  }
  const std::string_view document = reply.value().document;
  if (!wire::IsDocument(document)) std::abort();
  // Within the message.
  if (document.data() < message.data() ||
      document.data() + document.size() > message.data() + message.size()) {
    std::abort();
  }
  bson_t parsed;
  if (!bson_init_static(&parsed, reinterpret_cast<const std::uint8_t*>(document.data()),
                        document.size())) {
    std::abort();
  }
  for (const char* key : {"firstBatch", "nextBatch"}) {
    db::Fallible<db::CursorBatch> batch = db::ReadCursorBatch(parsed, key, "fallback");
    if (!batch.ok()) continue;
    bson_iter_t documents = batch.value().documents;
    std::string_view entry;
    bool failed = false;
    while (db::NextInBatch(documents, &entry, &failed)) {
      // Whole as far as its own size goes; what it holds is checked by the
      // walks that convert it.
      bson_t held;
      if (!bson_init_static(&held, reinterpret_cast<const std::uint8_t*>(entry.data()),
                            entry.size())) {
        std::abort();
      }
      (void)bson_validate(&held, BSON_VALIDATE_NONE, nullptr);
    }
  }
  return 0;
}
