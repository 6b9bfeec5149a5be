#include "db/batch_size.h"

#include <gtest/gtest.h>

#include <chrono>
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

TEST_P(BatchSizeTest, DocumentsThatFillHalfAMebibyte) {
  const SizeCase& c = GetParam();
  BatchSizer sizer;
  for (std::size_t i = 0; i < c.documents; ++i) sizer.Seen(c.bytesEach);
  EXPECT_EQ(sizer.Documents(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BatchSizeTest,
                         testing::Values(
                             // Nothing seen: the server's own size stays.
                             SizeCase{"nothing_seen", 0, 0, 0},
                             // 458752 / 1000 = 458.752
                             SizeCase{"client_records", 101, 1000, 458},
                             SizeCase{"exactly_the_batch", 1, 448 << 10, 1},
                             // Larger than a batch: still one at a time.
                             SizeCase{"larger_than_a_batch", 3, 16 << 20, 1},
                             // The smallest document, five bytes: 458752 / 5 = 91750.4
                             SizeCase{"smallest_documents", 10, 5, 91750}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return info.param.name;
                         });

TEST(BatchSizer, TheAverageOfMixedSizes) {
  BatchSizer sizer;
  sizer.Seen(500);
  sizer.Seen(1500);
  // 458752 * 2 / 2000 = 458.752
  EXPECT_EQ(sizer.Documents(), 458u);
}

TEST(BatchSizer, AsksAgainOnlyWhenAnEighthAway) {
  BatchSizer sizer;
  EXPECT_FALSE(sizer.Drifted(0));                // nothing seen: nothing to ask
  for (int i = 0; i < 8; ++i) sizer.Seen(1024);  // 448 documents fill a batch
  ASSERT_EQ(sizer.Documents(), 448u);
  EXPECT_TRUE(sizer.Drifted(0));  // never asked
  EXPECT_FALSE(sizer.Drifted(448));
  // 448 is within an eighth of 399 (9/8 of it is 448.875) but not of 398
  // (447.75).
  EXPECT_FALSE(sizer.Drifted(399));
  EXPECT_TRUE(sizer.Drifted(398));
  // ... and of 512 (7/8 of it is 448) but not of 513 (448.875).
  EXPECT_FALSE(sizer.Drifted(512));
  EXPECT_TRUE(sizer.Drifted(513));
}

TEST(BatchSizer, SlowFetchesDoubleTheBatchUpToFourMebibytes) {
  BatchSizer sizer(std::chrono::milliseconds(20));
  sizer.Waited(std::chrono::seconds(1));         // the first document: connecting, not fetching
  for (int i = 0; i < 8; ++i) sizer.Seen(1024);  // 448 documents fill 448 KiB
  sizer.Waited(std::chrono::milliseconds(19));   // not slow
  ASSERT_EQ(sizer.Documents(), 448u);
  // 4 MiB holds 4096 documents of 1 KiB.
  for (std::uint32_t documents : {896u, 1792u, 3584u, 4096u, 4096u}) {
    sizer.Waited(std::chrono::milliseconds(20));
    EXPECT_EQ(sizer.Documents(), documents);
  }
  EXPECT_EQ(sizer.BatchBytes(), std::size_t{4} << 20);
}

}  // namespace
}  // namespace db
