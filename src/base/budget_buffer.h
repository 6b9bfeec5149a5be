// ReserveBudget: room for text that may grow up to a memory budget, taken
// in one block.
//
// Grown by doubling, a buffer copies its text at each step, and the smaller
// blocks it leaves behind can stay with the allocator, resident, adding up
// to the budget once more. One block of the budget's size is mapped on its
// own (it is above the allocator's threshold for that), costs memory only
// for the pages written, and goes back to the system when freed.
#pragma once

#include <cstddef>
#include <string>

// Text below this grows as usual: most results are small, and reserving
// costs address space (and, under a memory checker, time) for every one.
inline constexpr std::size_t kReserveFrom = std::size_t{1} << 20;

// Budgets above this (set by tests to keep a whole result in memory) grow
// as usual past it.
inline constexpr std::size_t kMostReserved = std::size_t{64} << 20;

// Before text grows past kReserveFrom, reserves the budget (up to
// kMostReserved) at once; otherwise leaves it to grow as usual.
inline void ReserveBudget(std::string& text, std::size_t budget, std::size_t adding) {
  const std::size_t needed = text.size() + adding;
  if (needed <= text.capacity() || needed < kReserveFrom) return;
  const std::size_t wanted = budget < kMostReserved ? budget : kMostReserved;
  if (text.capacity() < wanted) text.reserve(wanted > needed ? wanted : needed);
}
