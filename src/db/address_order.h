// AddressOrder: the order of many table rows by the address one field of
// each holds (ip_sort.h's order), worked out without keeping the rows.
//
// Each row leaves only its key and its position: 8 bytes for an IPv4
// address (nearly every address a device stores), 4 for a row without an
// address, 20 for another IPv6 address; a million rows take about 8 MB
// rather than the 17-byte key every row would need.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/document.h"
#include "db/ip_sort.h"

namespace db {

class AddressOrder {
 public:
  explicit AddressOrder(std::string field) : field_(std::move(field)) {}

  // The key of the next row (positions count from 0 in the order added).
  void Add(const Document& document);

  // Every position in key order, rows with equal keys in the order added:
  // the order SortByIp gives the documents themselves. Leaves this empty.
  std::vector<std::uint32_t> Take();

 private:
  std::string field_;
  std::uint32_t rows_ = 0;
  std::vector<std::uint32_t> withoutAddress_;  // their keys sort first, all equal
  // IPv4 (and IPv4-mapped IPv6) addresses, the address in the high half and
  // the position in the low one, so that one comparison orders both.
  std::vector<std::uint64_t> ipv4_;
  std::vector<std::pair<Ip16, std::uint32_t>> ipv6_;  // every other address
};

}  // namespace db
