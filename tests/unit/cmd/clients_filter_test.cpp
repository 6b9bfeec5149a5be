#include "cmd/clients_filter.h"

#include <gtest/gtest.h>

namespace cmd {
namespace {

// Canonical Extended JSON keeps field order and shows the booleans as
// booleans, so the whole query document is pinned down.
const char kAll[] = "{ }";
const char kFixed[] = R"({ "$and" : [ { "use_fixedip" : { "$exists" : true } }, )"
                      R"({ "use_fixedip" : { "$eq" : true } } ] })";
const char kDynamic[] = R"({ "$or" : [ { "use_fixedip" : { "$not" : { "$exists" : true } } }, )"
                        R"({ "use_fixedip" : { "$ne" : true } } ] })";

TEST(ClientsFilter, ByTheSwitches) {
  EXPECT_EQ(ClientsFilter(false, false).CanonicalJson(), kAll);
  EXPECT_EQ(ClientsFilter(true, false).CanonicalJson(), kFixed);
  EXPECT_EQ(ClientsFilter(false, true).CanonicalJson(), kDynamic);
  EXPECT_EQ(ClientsFilter(true, true).CanonicalJson(), kDynamic);
}

}  // namespace
}  // namespace cmd
