#include "db/batch_size.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace db {
namespace {

struct SizeCase {
  const char* name;
  std::size_t documents;
  std::size_t bytesEach;
  std::uint32_t expected;
};

class BatchSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(BatchSizeTest, DocumentsThatFillFourMebibytes) {
  const SizeCase& c = GetParam();
  BatchSizer sizer;
  for (std::size_t i = 0; i < c.documents; ++i) sizer.Seen(c.bytesEach);
  EXPECT_EQ(sizer.Documents(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BatchSizeTest,
                         testing::Values(
                             // Nothing seen: the server's own size stays.
                             SizeCase{"nothing_seen", 0, 0, 0},
                             // 4194304 / 1000 = 4194.3
                             SizeCase{"client_records", 101, 1000, 4194},
                             SizeCase{"exactly_the_batch", 1, 4 << 20, 1},
                             // Larger than a batch: still one at a time.
                             SizeCase{"larger_than_a_batch", 3, 16 << 20, 1},
                             // The smallest document, five bytes: 4194304 / 5 = 838860.8
                             SizeCase{"smallest_documents", 10, 5, 838860}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return info.param.name;
                         });

TEST(BatchSizer, TheAverageOfMixedSizes) {
  BatchSizer sizer;
  sizer.Seen(500);
  sizer.Seen(1500);
  // 4194304 * 2 / 2000 = 4194.3
  EXPECT_EQ(sizer.Documents(), 4194u);
}

TEST(BatchSizer, AsksAgainOnlyWhenAnEighthAway) {
  BatchSizer sizer;
  EXPECT_FALSE(sizer.Drifted(0));                // nothing seen: nothing to ask
  for (int i = 0; i < 8; ++i) sizer.Seen(1024);  // 4096 documents fill a batch
  ASSERT_EQ(sizer.Documents(), 4096u);
  EXPECT_TRUE(sizer.Drifted(0));  // never asked
  EXPECT_FALSE(sizer.Drifted(4096));
  // 4096 is within an eighth of 3641 (7/8 of 4096 is 3584; 9/8 of 3641 is
  // 4096.1) but not of 3640 (9/8 of it is 4095).
  EXPECT_FALSE(sizer.Drifted(3641));
  EXPECT_TRUE(sizer.Drifted(3640));
  // ... and of 4681 (7/8 of it is 4095.9) but not of 4682 (4096.75).
  EXPECT_FALSE(sizer.Drifted(4681));
  EXPECT_TRUE(sizer.Drifted(4682));
}

}  // namespace
}  // namespace db
