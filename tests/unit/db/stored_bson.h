// Stored documents as the database sends them, for the tests that read BSON:
// built with libbson, or byte by byte where libbson would refuse the shape.
#pragma once

#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace db {

using Bytes = std::vector<std::uint8_t>;
using Append = void (*)(bson_t*);

// The bytes of the document that `append` fills.
inline Bytes Stored(Append append) {
  bson_t* b = bson_new();
  append(b);
  Bytes bytes(bson_get_data(b), bson_get_data(b) + b->len);
  bson_destroy(b);
  return bytes;
}

inline bson_oid_t Oid(const char* hex) {
  bson_oid_t oid;
  bson_oid_init_from_string(&oid, hex);
  return oid;
}

// Appends value as BSON stores a length: 32 bits, little-endian.
inline void PutInt32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back((value >> shift) & 0xFF);
}

// {"c": code "x" with the scope given as its bytes}: the scope as any bytes,
// however deep or corrupt, which libbson would not append.
inline Bytes CodeWithScope(const Bytes& scope) {
  Bytes value;
  PutInt32(value, static_cast<std::uint32_t>(4 + 4 + 2 + scope.size()));
  PutInt32(value, 2);
  value.insert(value.end(), {'x', 0});
  value.insert(value.end(), scope.begin(), scope.end());
  Bytes bytes;
  PutInt32(bytes, static_cast<std::uint32_t>(4 + 3 + value.size() + 1));
  bytes.insert(bytes.end(), {0x0F, 'c', 0});
  bytes.insert(bytes.end(), value.begin(), value.end());
  bytes.push_back(0);
  return bytes;
}

// {"a": {"a": ... {}}} with `levels` documents in all, counting the outer
// one, each nested one opened by a document (or, with arrays, a list) element.
inline Bytes Nested(std::size_t levels, std::uint8_t kind) {
  Bytes bytes;
  bytes.reserve(levels * 8);
  for (std::size_t level = 0; level < levels; ++level) {
    const auto length = static_cast<std::uint32_t>(5 + 8 * (levels - 1 - level));
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back((length >> shift) & 0xFF);
    if (level + 1 < levels) bytes.insert(bytes.end(), {kind, 'a', 0});
  }
  bytes.insert(bytes.end(), levels, 0);
  return bytes;
}

}  // namespace db
