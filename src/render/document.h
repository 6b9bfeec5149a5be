// Document: one stored record as a JSON value tree. Every number is held as
// a double; kinds without a JSON form arrive as maps with "$" keys.
//
// The maps of a Document keep their members in one vector sorted by the
// bytes of the keys (MemberMap below) rather than in a tree: a result is
// millions of small maps that are built once and then read in key order, and
// a vector costs one allocation per map instead of one per member, reads in
// order without chasing pointers and takes half the memory. The price is that
// adding a member moves the others and invalidates references to them.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>

namespace render {

// A map with the interface nlohmann::basic_json asks of its object type
// (std::map's, as far as basic_json uses it), kept as a vector sorted by the
// unsigned bytes of the keys, which are texts. Compare and Allocator are
// accepted for that interface and not used.
template <class Key, class T, class Compare = std::less<>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class MemberMap {
  static_assert(std::is_same_v<Key, std::string>, "keys are texts");

 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<Key, T>;
  using key_compare = Compare;
  using Members = std::vector<value_type>;
  using size_type = typename Members::size_type;
  using difference_type = typename Members::difference_type;
  using reference = value_type&;
  using const_reference = const value_type&;
  using iterator = typename Members::iterator;
  using const_iterator = typename Members::const_iterator;

  MemberMap() = default;
  // As std::map: of members with equal keys, the first is kept.
  template <class InputIt>
  MemberMap(InputIt first, InputIt last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }
  MemberMap(std::initializer_list<value_type> members)
      : MemberMap(members.begin(), members.end()) {}

  // The map of the members, given in any order: of members with equal keys
  // the last is kept, as assigning them in turn would. Takes them out of
  // members, which is left empty with its capacity, to be filled again: the
  // map's own vector is allocated once, at its final size.
  static MemberMap FromMembers(Members& members);

  iterator begin() noexcept { return members_.begin(); }
  iterator end() noexcept { return members_.end(); }
  const_iterator begin() const noexcept { return members_.begin(); }
  const_iterator end() const noexcept { return members_.end(); }
  const_iterator cbegin() const noexcept { return members_.cbegin(); }
  const_iterator cend() const noexcept { return members_.cend(); }

  bool empty() const noexcept { return members_.empty(); }
  size_type size() const noexcept { return members_.size(); }
  size_type max_size() const noexcept { return members_.max_size(); }
  void clear() noexcept { members_.clear(); }

  iterator find(std::string_view key) { return members_.begin() + IndexOf(key); }
  const_iterator find(std::string_view key) const { return members_.begin() + IndexOf(key); }
  size_type count(std::string_view key) const { return IndexOf(key) != size() ? 1 : 0; }

  // Adds a member unless the key is there already; the member with the key
  // and whether it was added.
  template <class K, class... Args>
  std::pair<iterator, bool> emplace(K&& key, Args&&... args) {
    const std::string_view text(key);
    // Members often come in key order: then the new one goes at the end.
    std::size_t at =
        members_.empty() || KeyLess(members_.back().first, text) ? size() : LowerBound(text);
    if (at != size() && members_[at].first == text) return {members_.begin() + at, false};
    const auto added = members_.emplace(members_.begin() + at, std::piecewise_construct,
                                        std::forward_as_tuple(std::forward<K>(key)),
                                        std::forward_as_tuple(std::forward<Args>(args)...));
    return {added, true};
  }
  std::pair<iterator, bool> insert(const value_type& member) {
    return emplace(member.first, member.second);
  }
  std::pair<iterator, bool> insert(value_type&& member) {
    return emplace(std::move(member.first), std::move(member.second));
  }
  template <class InputIt>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }

  template <class K>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key)).first->second;
  }

  iterator erase(const_iterator at) { return members_.erase(at); }
  iterator erase(const_iterator first, const_iterator last) { return members_.erase(first, last); }
  size_type erase(std::string_view key) {
    const std::size_t at = IndexOf(key);
    if (at == size()) return 0;
    members_.erase(members_.begin() + at);
    return 1;
  }

  // Member by member, in key order: what std::map's comparisons give.
  friend bool operator==(const MemberMap& a, const MemberMap& b) {
    return a.members_ == b.members_;
  }
#if defined(__cpp_lib_three_way_comparison) && __cpp_lib_three_way_comparison >= 201907L
  friend auto operator<=>(const MemberMap& a, const MemberMap& b) {
    return a.members_ <=> b.members_;
  }
#else
  // A library whose containers have no <=> yet (libc++ before 16): nlohmann
  // then compares with <, as the containers do.
  friend bool operator<(const MemberMap& a, const MemberMap& b) {
    return a.members_ < b.members_;
  }
#endif

 private:
  // Byte order, as std::string compares. Most keys of a map differ in their
  // first byte, which is compared here without a call.
  static bool KeyLess(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0]) {
      return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    }
    return a < b;
  }

  // The first eight bytes of key as a number that orders as they do.
  static std::uint64_t KeyPrefix(std::string_view key) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), sizeof bytes));
    std::uint64_t prefix = 0;
    for (const unsigned char byte : bytes) prefix = (prefix << 8) | byte;
    return prefix;
  }

  std::size_t LowerBound(std::string_view key) const {
    const auto at = std::lower_bound(
        members_.begin(), members_.end(), key,
        [](const value_type& member, std::string_view k) { return KeyLess(member.first, k); });
    return static_cast<std::size_t>(at - members_.begin());
  }

  // Where the member with the key is, or size().
  std::size_t IndexOf(std::string_view key) const {
    const std::size_t at = LowerBound(key);
    return at != size() && members_[at].first == key ? at : size();
  }

  Members members_;
};

template <class Key, class T, class Compare, class Allocator>
MemberMap<Key, T, Compare, Allocator> MemberMap<Key, T, Compare, Allocator>::FromMembers(
    Members& members) {
  // Positions are sorted rather than members, which are larger and slower to
  // move, each with the first eight bytes of its key as one number, which
  // orders most pairs of keys without reading them again. Equal keys stay
  // in the order given, so the last of each is known.
  struct SortKey {
    std::uint64_t prefix;  // the first bytes, big-endian, zero-padded
    std::uint32_t position;
  };
  constexpr std::size_t kOnStack = 64;
  SortKey onStack[kOnStack];
  std::vector<SortKey> onHeap;
  SortKey* keys = onStack;
  if (members.size() > kOnStack) {
    onHeap.resize(members.size());
    keys = onHeap.data();
  }
  const auto count = static_cast<std::uint32_t>(members.size());
  for (std::uint32_t i = 0; i < count; ++i) keys[i] = {KeyPrefix(members[i].first), i};
  std::sort(keys, keys + count, [&members](const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const std::string& keyA = members[a.position].first;
    const std::string& keyB = members[b.position].first;
    if (keyA != keyB) return keyA < keyB;
    return a.position < b.position;
  });
  MemberMap map;
  map.members_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    value_type& member = members[keys[i].position];
    const bool replacedLater = i + 1 < count && keys[i].prefix == keys[i + 1].prefix &&
                               member.first == members[keys[i + 1].position].first;
    if (!replacedLater) map.members_.push_back(std::move(member));
  }
  members.clear();
  return map;
}

using Document = nlohmann::basic_json<MemberMap>;

}  // namespace render
