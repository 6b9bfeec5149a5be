#include "db/address_order.h"

#include <algorithm>
#include <optional>

namespace db {
namespace {

// The first twelve bytes of an IPv4-mapped address: ::ffff:0:0/96.
constexpr Ip16 kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};

bool IsMapped(const Ip16& address) {
  return std::equal(address.begin(), address.begin() + 12, kMappedPrefix.begin());
}

std::uint64_t Ipv4Entry(const Ip16& address, std::uint32_t position) {
  const std::uint32_t v4 = std::uint32_t{address[12]} << 24 | std::uint32_t{address[13]} << 16 |
                           std::uint32_t{address[14]} << 8 | address[15];
  return std::uint64_t{v4} << 32 | position;
}

Ip16 MappedAddress(std::uint64_t entry) {
  Ip16 address = kMappedPrefix;
  const auto v4 = static_cast<std::uint32_t>(entry >> 32);
  for (int i = 0; i < 4; ++i) address[12 + i] = static_cast<std::uint8_t>(v4 >> (24 - 8 * i));
  return address;
}

}  // namespace

void AddressOrder::Add(const Document& document) {
  const std::uint32_t position = rows_++;
  const std::optional<Ip16> address = AddressOf(document, field_);
  if (!address) {
    withoutAddress_.push_back(position);
  } else if (IsMapped(*address)) {
    ipv4_.push_back(Ipv4Entry(*address, position));
  } else {
    ipv6_.emplace_back(*address, position);
  }
}

std::vector<std::uint32_t> AddressOrder::Take() {
  // Keys with positions are unique, so a plain sort is stable in effect.
  std::sort(ipv4_.begin(), ipv4_.end());
  std::sort(ipv6_.begin(), ipv6_.end());
  std::vector<std::uint32_t> order = std::move(withoutAddress_);
  order.reserve(rows_);
  // An IPv4 entry and another IPv6 address never have equal keys: merging
  // by address alone keeps equal keys in their order.
  auto v6 = ipv6_.begin();
  for (const std::uint64_t entry : ipv4_) {
    const Ip16 mapped = MappedAddress(entry);
    for (; v6 != ipv6_.end() && v6->first < mapped; ++v6) order.push_back(v6->second);
    order.push_back(static_cast<std::uint32_t>(entry));
  }
  for (; v6 != ipv6_.end(); ++v6) order.push_back(v6->second);
  rows_ = 0;
  withoutAddress_ = {};
  ipv4_ = {};
  ipv6_ = {};
  return order;
}

}  // namespace db
