// Cursor: libmongoc's mongoc_cursor_t behind RAII, so that every way out of
// an operation closes it.
#pragma once

#include <mongoc/mongoc.h>

#include <memory>

namespace db {

struct CursorDeleter {
  void operator()(mongoc_cursor_t* cursor) const { mongoc_cursor_destroy(cursor); }
};

using Cursor = std::unique_ptr<mongoc_cursor_t, CursorDeleter>;

}  // namespace db
