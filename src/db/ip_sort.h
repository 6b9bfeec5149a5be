// IpSort: orders documents by the IP address that one field holds as text,
// comparing addresses as numbers (10.0.0.9 before 10.0.0.10).
//
// Each document's key is the 16-byte form of the address (IPv4 in its
// IPv4-mapped IPv6 form), the empty key when the field holds anything that
// is not an address text (another kind of value included), and the key of
// 255.255.255.255 when the field is absent. Keys compare byte by byte; the
// empty key comes first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/document.h"

namespace db {

using Ip16 = std::array<uint8_t, 16>;

// The 16-byte form of an IPv4 text (four decimal fields 0-255, no leading
// zeros) or an IPv6 text (RFC 4291, optional dotted IPv4 tail, no zone);
// nullopt for anything else.
std::optional<Ip16> ParseIp(std::string_view text);

// The address a document's field stands for in the ordering: the field's
// address, 255.255.255.255 when the field is absent, nullopt when it holds
// anything that is not an address text.
std::optional<Ip16> AddressOf(const Document& document, const std::string& field);

// The ordering key of a document: 16 bytes or empty, as described above.
std::string AddressKey(const Document& document, const std::string& field);

// The strict ordering test for a stable sort: whether a sorts before b.
// Keys are worked out afresh on each call.
class IpSort {
 public:
  explicit IpSort(std::string field) : field_(std::move(field)) {}
  bool operator()(const Document& a, const Document& b) const {
    return AddressKey(a, field_) < AddressKey(b, field_);
  }

 private:
  std::string field_;
};

// Stable sort by IpSort: documents with equal keys keep their order.
void SortByIp(Documents& documents, const std::string& field);

}  // namespace db
