/*
 * Checks how a string grown through ReserveBudget allocates: in the ordinary way while it is
 * small, then its whole budget in one step once the text reaches kReserveFrom, with kMostReserved
 * holding back very large budgets.
 */
#include "base/budget_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::size_t kBudget = std::size_t{16} << 20;

// Appends as the budgeted buffers do.
void Append(std::string& text, std::size_t bytes) {
  ReserveBudget(text, kBudget, bytes);
  text.append(bytes, 'x');
}

TEST(ReserveBudget, SmallTextGrowsAsUsual) {
  std::string text;
  Append(text, 100);
  Append(text, kReserveFrom - 101);  // one byte short of the threshold
  EXPECT_LT(text.capacity(), kBudget);
}

TEST(ReserveBudget, TextReachingTheThresholdGetsTheBudgetAtOnce) {
  std::string text;
  Append(text, kReserveFrom - 1);
  Append(text, 1);
  ASSERT_GE(text.capacity(), kBudget);
  // Growing within the budget never moves the text again.
  const char* before = text.data();
  // Fills the text to exactly kBudget bytes, the most that the reserved capacity has to hold.
  Append(text, kBudget - text.size());
  EXPECT_EQ(text.data(), before);
}

TEST(ReserveBudget, LargeBudgetsAreReservedUpToTheCap) {
  std::string text;
  // Reserves without appending, so the test never writes out gigabytes.
  ReserveBudget(text, std::size_t{4} << 30, kReserveFrom);
  EXPECT_GE(text.capacity(), kMostReserved);
  EXPECT_LT(text.capacity(), 2 * kMostReserved);
}

TEST(ReserveBudget, AnAppendLargerThanTheBudgetStillFits) {
  std::string text;
  ReserveBudget(text, kBudget, 2 * kBudget);
  EXPECT_GE(text.capacity(), 2 * kBudget);
}

}  // namespace
