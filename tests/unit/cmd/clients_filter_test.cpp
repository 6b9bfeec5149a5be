/*
 * Checks the filter for every setting of the two switches; with both on, the second decides,
 * giving the same document as alone.
 */
#include "cmd/clients_filter.h"

#include <gtest/gtest.h>

#include "client_filters.h"

namespace cmd {
namespace {

TEST(ClientsFilter, ByTheSwitches) {
  EXPECT_EQ(ClientsFilter(false, false).CanonicalJson(), kAll);
  EXPECT_EQ(ClientsFilter(true, false).CanonicalJson(), kFixed);
  EXPECT_EQ(ClientsFilter(false, true).CanonicalJson(), kDynamic);
  EXPECT_EQ(ClientsFilter(true, true).CanonicalJson(), kDynamic);
}

}  // namespace
}  // namespace cmd
