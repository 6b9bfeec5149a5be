/*
 * Turns address texts into 16-byte keys and reorders documents by them. ParseIp picks a parser by
 * whether the text holds a colon, and both parsers fill the same big-endian layout, so IPv4 and
 * IPv6 fall into one order. A refusal travels up as false or nullopt until AddressKey turns it
 * into the empty key. SortByIp builds the keys first, sorts them with their indexes, and only then
 * moves the documents.
 */
#include "db/ip_sort.h"

#include <algorithm>
#include <vector>

namespace db {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives at least one piece and keeps empty ones: "1..2" split at '.' gives "1", "" and "2", so
// callers can refuse stray separators. The pieces are views into text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// Four decimal fields of 0 to 255, "0" the only field starting with a zero.
bool ParseIpv4(std::string_view text, uint8_t* out) {
  std::vector<std::string_view> fields = Split(text, '.');
  if (fields.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    std::string_view field = fields[i];
    // Three digits at most keep value within 999, so the sum below cannot overflow.
    if (field.empty() || field.size() > 3) return false;
    if (field.size() > 1 && field[0] == '0') return false;
    int value = 0;
    for (char c : field) {
      if (!IsDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    out[i] = static_cast<uint8_t>(value);
  }
  return true;
}

// Colon-separated pieces into 16-bit groups; the last piece of the whole
// address may be a dotted IPv4 tail worth two groups.
bool ParseGroups(std::string_view text, bool endsAddress, std::vector<uint8_t>& bytes) {
  // One side of "::" may be empty, as the head of "::1" is; it adds no bytes.
  if (text.empty()) return true;
  std::vector<std::string_view> pieces = Split(text, ':');
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    if (endsAddress && i + 1 == pieces.size() && piece.find('.') != std::string_view::npos) {
      uint8_t v4[4];
      if (!ParseIpv4(piece, v4)) return false;
      bytes.insert(bytes.end(), v4, v4 + 4);
      continue;
    }
    if (piece.empty() || piece.size() > 4) return false;
    unsigned group = 0;
    for (char c : piece) {
      int digit = HexValue(c);
      if (digit < 0) return false;
      group = group * 16 + static_cast<unsigned>(digit);
    }
    // High byte first, so that comparing bytes compares numbers: "1f4" becomes 01 F4.
    bytes.push_back(static_cast<uint8_t>(group >> 8));
    bytes.push_back(static_cast<uint8_t>(group & 0xFF));
  }
  return true;
}

// RFC 4291 text forms; "::" stands for one or more zero groups and occurs
// at most once.
std::optional<Ip16> ParseIpv6(std::string_view text) {
  std::size_t gap = text.find("::");
  std::vector<uint8_t> head, tail;
  if (gap == std::string_view::npos) {
    if (!ParseGroups(text, true, head) || head.size() != 16) return std::nullopt;
  } else {
    std::string_view after = text.substr(gap + 2);
    if (after.find("::") != std::string_view::npos) return std::nullopt;
    if (!ParseGroups(text.substr(0, gap), false, head) || !ParseGroups(after, true, tail)) {
      return std::nullopt;
    }
    // Leaves room for at least one zero group: "1:2:3:4:5:6:7::8" has 14 + 2 bytes and is refused.
    if (head.size() + tail.size() > 14) return std::nullopt;
  }
  Ip16 address{};
  // The head fills from the front and the tail ends at the last byte; the zeros between are the
  // gap. "fe80::1" gives FE 80, twelve zeros, 00 01.
  std::copy(head.begin(), head.end(), address.begin());
  std::copy(tail.begin(), tail.end(), address.end() - static_cast<std::ptrdiff_t>(tail.size()));
  return address;
}

// std::string compares its chars as unsigned, so bytes from 0x80 up sort above the lower ones.
std::string KeyOf(const Ip16& address) {
  return std::string(reinterpret_cast<const char*>(address.data()), address.size());
}

}  // namespace

std::optional<Ip16> ParseIp(std::string_view text) {
  if (text.find(':') != std::string_view::npos) return ParseIpv6(text);
  Ip16 address{};
  address[10] = 0xFF;
  address[11] = 0xFF;
  if (!ParseIpv4(text, address.data() + 12)) return std::nullopt;
  return address;
}

std::optional<Ip16> AddressOf(const Document& document, const std::string& field) {
  auto found = document.find(field);
  // This key sorts after every other IPv4 address but before an IPv6 one such as 2001:db8::1.
  if (found == document.end()) return ParseIp("255.255.255.255");
  if (!found->is_string()) return std::nullopt;
  return ParseIp(found->get_ref<const std::string&>());
}

std::string AddressKey(const Document& document, const std::string& field) {
  std::optional<Ip16> address = AddressOf(document, field);
  return address ? KeyOf(*address) : std::string();
}

void SortByIp(Documents& documents, const std::string& field) {
  // The same order as a stable sort with IpSort, but each key is worked out
  // once instead of at every comparison.
  std::vector<std::pair<std::string, size_t>> keyed;
  keyed.reserve(documents.size());
  for (size_t i = 0; i < documents.size(); ++i)
    keyed.emplace_back(AddressKey(documents[i], field), i);
  // Compares keys alone; stability keeps equal ones in their original order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Documents sorted;
  sorted.reserve(documents.size());
  for (const auto& [key, index] : keyed) sorted.push_back(std::move(documents[index]));
  documents = std::move(sorted);
}

}  // namespace db
