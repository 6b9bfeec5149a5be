// Dates at the ends of the years that get a text form (1970 to 9999) and at
// the ends of seconds, days, months and years inside it, where a calendar
// computation that is off by one shows.
#include <bson/bson.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "db/document_from_bson.h"

namespace db {
namespace {

Document ConvertDate(int64_t milliseconds) {
  bson_t* bson = bson_new();
  bson_append_date_time(bson, "v", -1, milliseconds);
  Result<Document> document = DocumentFromBson(*bson);
  bson_destroy(bson);
  EXPECT_TRUE(document.ok()) << document.status().message();
  return document.ok() ? document.value()["v"] : Document();
}

struct DateCase {
  int64_t milliseconds;
  std::string text;  // the "$date" text, or empty for the "$numberLong" form
};

class DateEdges : public testing::TestWithParam<DateCase> {};

TEST_P(DateEdges, ConvertsAsRelaxedExtendedJson) {
  const DateCase& c = GetParam();
  const std::string expected =
      c.text.empty() ? R"({"$date": {"$numberLong": ")" + std::to_string(c.milliseconds) + "\"}}"
                     : R"({"$date": ")" + c.text + "\"}";
  EXPECT_EQ(ConvertDate(c.milliseconds), Document::parse(expected)) << c.milliseconds;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DateEdges,
    testing::Values(
        // The first instant with a text form, and the one before it.
        DateCase{0, "1970-01-01T00:00:00Z"}, DateCase{-1, ""},
        DateCase{std::numeric_limits<int64_t>::min(), ""},
        // Milliseconds lose only their trailing zeros.
        DateCase{1, "1970-01-01T00:00:00.001Z"}, DateCase{10, "1970-01-01T00:00:00.01Z"},
        DateCase{100, "1970-01-01T00:00:00.1Z"}, DateCase{999, "1970-01-01T00:00:00.999Z"},
        DateCase{1000, "1970-01-01T00:00:01Z"},
        // Ends of a day, of 31-day January, of 28-day February and of a year.
        DateCase{86399999, "1970-01-01T23:59:59.999Z"}, DateCase{86400000, "1970-01-02T00:00:00Z"},
        DateCase{2678399999, "1970-01-31T23:59:59.999Z"},
        DateCase{2678400000, "1970-02-01T00:00:00Z"},
        DateCase{5097599999, "1970-02-28T23:59:59.999Z"},
        DateCase{5097600000, "1970-03-01T00:00:00Z"},
        DateCase{31535999999, "1970-12-31T23:59:59.999Z"},
        DateCase{31536000000, "1971-01-01T00:00:00Z"},
        // Leap days: every fourth year, not 2100, but 2400.
        DateCase{68169600000, "1972-02-29T00:00:00Z"},
        DateCase{68255999999, "1972-02-29T23:59:59.999Z"},
        DateCase{4107542399999, "2100-02-28T23:59:59.999Z"},
        DateCase{4107542400000, "2100-03-01T00:00:00Z"},
        DateCase{13574563200000, "2400-02-29T00:00:00Z"},
        // Past the 32-bit count of seconds.
        DateCase{2147483648000, "2038-01-19T03:14:08Z"},
        // The turn from 9998 to 9999, the last instants of 9999, and the first after.
        DateCase{253370764799999, "9998-12-31T23:59:59.999Z"},
        DateCase{253370764800000, "9999-01-01T00:00:00Z"},
        DateCase{253402300799000, "9999-12-31T23:59:59Z"},
        DateCase{253402300799999, "9999-12-31T23:59:59.999Z"}, DateCase{253402300800000, ""},
        DateCase{std::numeric_limits<int64_t>::max(), ""}));

}  // namespace
}  // namespace db
