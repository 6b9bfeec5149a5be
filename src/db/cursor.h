// Cursor: libmongoc's mongoc_cursor_t behind RAII, so that every way out of
// an operation closes it, and the one way to read a cursor to its end.
#pragma once

#include <mongoc/mongoc.h>

#include <chrono>
#include <memory>
#include <string_view>

#include "base/status.h"
#include "db/reply_wait.h"

namespace db {

struct CursorDeleter {
  void operator()(mongoc_cursor_t* cursor) const { mongoc_cursor_destroy(cursor); }
};

using Cursor = std::unique_ptr<mongoc_cursor_t, CursorDeleter>;

// Gives each document of the cursor to take (const bson_t& -> Status) until
// the result ends; take's error ends the walk. Fails with the cursor's own
// error, which covers a failed first command and a batch that could not be
// fetched: both also end mongoc_cursor_next's loop, and only the error
// tells them apart from the end of the result. request names what the
// cursor asked ("the list of databases") should it run out of time.
template <class Take>
Status ReadToEnd(mongoc_cursor_t* cursor, Take take, std::string_view request) {
  const bson_t* document = nullptr;
  auto started = std::chrono::steady_clock::now();
  while (mongoc_cursor_next(cursor, &document)) {
    if (Status taken = take(*document); !taken.ok()) return taken;
    started = std::chrono::steady_clock::now();
  }
  bson_error_t error;
  if (mongoc_cursor_error(cursor, &error)) {
    return RequestFailed(error, request, std::chrono::steady_clock::now() - started);
  }
  return Status::Ok();
}

}  // namespace db
