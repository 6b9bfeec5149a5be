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
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>
#include <vector>

namespace render {

// A map with the interface nlohmann::basic_json asks of its object type
// (std::map's, as far as basic_json uses it), kept as a sorted vector.
// Allocator is accepted for that interface and not used.
template <class Key, class T, class Compare = std::less<>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class MemberMap {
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
  MemberMap(std::initializer_list<value_type> members) : MemberMap(members.begin(), members.end()) {}

  // The map of members given in any order; of members with equal keys the
  // last is kept, as assigning them in turn would. O(n log n), and no more
  // allocations than members has when its keys are sorted already.
  static MemberMap FromMembers(Members members) {
    MemberMap map;
    map.members_ = std::move(members);
    map.SortKeepingLast();
    return map;
  }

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
  void reserve(size_type count) { members_.reserve(count); }

  template <class K>
  iterator find(const K& key) {
    const iterator at = LowerBound(key);
    return at != end() && !compare_(key, at->first) ? at : end();
  }
  template <class K>
  const_iterator find(const K& key) const {
    return const_cast<MemberMap*>(this)->find(key);
  }
  template <class K>
  size_type count(const K& key) const {
    return find(key) != end() ? 1 : 0;
  }

  // Adds a member unless the key is there already; the member with the key
  // and whether it was added.
  template <class K, class... Args>
  std::pair<iterator, bool> emplace(K&& key, Args&&... args) {
    // Members often come in key order: then the new one goes at the end.
    iterator at = members_.empty() || compare_(members_.back().first, key) ? end() : LowerBound(key);
    if (at != end() && !compare_(key, at->first)) return {at, false};
    at = members_.emplace(at, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    return {at, true};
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
  template <class K>
  size_type erase(const K& key) {
    const iterator at = find(key);
    if (at == end()) return 0;
    members_.erase(at);
    return 1;
  }

  // Member by member, in key order: what std::map's comparisons give.
  friend bool operator==(const MemberMap& a, const MemberMap& b) { return a.members_ == b.members_; }
  friend auto operator<=>(const MemberMap& a, const MemberMap& b) {
    return a.members_ <=> b.members_;
  }

 private:
  template <class K>
  iterator LowerBound(const K& key) {
    return std::lower_bound(members_.begin(), members_.end(), key,
                            [this](const value_type& member, const K& k) {
                              return compare_(member.first, k);
                            });
  }

  void SortKeepingLast() {
    const auto before = [this](const value_type& a, const value_type& b) {
      return compare_(a.first, b.first);
    };
    const auto outOfOrder = [&](const value_type& a, const value_type& b) { return !before(a, b); };
    if (std::adjacent_find(members_.begin(), members_.end(), outOfOrder) == members_.end()) return;
    std::stable_sort(members_.begin(), members_.end(), before);
    // Of each run of equal keys only its last member stays.
    auto kept = members_.begin();
    for (auto it = members_.begin(); it != members_.end(); ++it) {
      const auto next = std::next(it);
      if (next != members_.end() && !before(*it, *next)) continue;
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
    members_.erase(kept, members_.end());
  }

  Members members_;
  [[no_unique_address]] Compare compare_;
};

using Document = nlohmann::basic_json<MemberMap>;

}  // namespace render
