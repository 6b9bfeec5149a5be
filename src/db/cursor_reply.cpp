#include "db/cursor_reply.h"

#include <string_view>

namespace db {
namespace {

// The collection of "db.collection" (collections may hold dots, databases
// may not); fallback when ns names none.
std::string CollectionOf(std::string_view ns, const std::string& fallback) {
  const std::size_t dot = ns.find('.');
  if (dot == std::string_view::npos || dot + 1 == ns.size()) return fallback;
  return std::string(ns.substr(dot + 1));
}

Failure Unreadable(std::string what) {
  return Failure{Failure::Kind::kUnreadable, std::move(what), {}};
}

}  // namespace

Fallible<CursorBatch> ReadCursorBatch(const bson_t& reply, const char* batchKey,
                                      const std::string& fallback) {
  bson_iter_t cursor;
  bson_iter_t field;
  if (!bson_iter_init_find(&cursor, &reply, "cursor") || !BSON_ITER_HOLDS_DOCUMENT(&cursor) ||
      !bson_iter_recurse(&cursor, &field)) {
    return Unreadable("a reply without its cursor");
  }
  CursorBatch batch;
  batch.collection = fallback;
  bool hasId = false;
  bool hasBatch = false;
  while (bson_iter_next(&field)) {
    const std::string_view key = bson_iter_key(&field);
    if (key == "id" && BSON_ITER_HOLDS_INT64(&field)) {
      batch.id = bson_iter_int64(&field);
      hasId = true;
    } else if (key == "id" && BSON_ITER_HOLDS_INT32(&field)) {
      batch.id = bson_iter_int32(&field);
      hasId = true;
    } else if (key == "ns" && BSON_ITER_HOLDS_UTF8(&field)) {
      batch.collection = CollectionOf(bson_iter_utf8(&field, nullptr), fallback);
    } else if (key == batchKey && BSON_ITER_HOLDS_ARRAY(&field)) {
      hasBatch = bson_iter_recurse(&field, &batch.documents);
    }
  }
  if (!hasId) return Unreadable("a cursor without its id");
  if (!hasBatch) return Unreadable(std::string("a cursor without its ") + batchKey);
  return batch;
}

bool NextInBatch(bson_iter_t& documents, std::string_view* document, bool* failed) {
  *failed = false;
  if (!bson_iter_next(&documents)) {
    // The end of the batch, or an entry whose size does not fit it.
    *failed = documents.err_off != 0;
    return false;
  }
  if (!BSON_ITER_HOLDS_DOCUMENT(&documents)) {
    *failed = true;
    return false;
  }
  std::uint32_t length = 0;
  const std::uint8_t* data = nullptr;
  bson_iter_document(&documents, &length, &data);
  // The entry's size fits the batch; whether it ends as a document must
  // end is checked here, since everything after takes that for granted.
  bson_t entry;
  if (data == nullptr || !bson_init_static(&entry, data, length)) {
    *failed = true;
    return false;
  }
  *document = std::string_view(reinterpret_cast<const char*>(data), length);
  return true;
}

}  // namespace db
