// Query documents typed on the command line: Extended JSON in, BSON with its
// types and key order out, and errors that say where the text went wrong.
#include "db/query_document.h"

#include <gtest/gtest.h>

#include <string>

namespace db {
namespace {

struct ReadCase {
  std::string text;
  std::string canonical;  // the BSON read, as canonical Extended JSON
};

class QueryDocumentRead : public testing::TestWithParam<ReadCase> {};

// Canonical Extended JSON names the type of each number and date, so comparing the text checks
// types and key order together: a 32-bit 1 and a 64-bit 1 would print differently.
TEST_P(QueryDocumentRead, KeepsTypesAndKeyOrder) {
  Result<BsonDocument> read = ParseQueryDocument(GetParam().text);
  // Stops the test here on a failed parse, since the next line needs a value.
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(read.value().CanonicalJson(), GetParam().canonical);
}

// The pair 2147483647 and 2147483648 lies on either side of the 32-bit limit, 2^31 - 1. An
// explicit $numberLong stays 64-bit even for 5, which would fit in 32. Dates come out as
// milliseconds since 1970, so midnight UTC on 2026-12-01 is 1796083200000, and -1 is the last
// millisecond before 1970. The minus sign of -0.0 survives, which it could not in an integer.
INSTANTIATE_TEST_SUITE_P(
    Forms, QueryDocumentRead,
    testing::Values(
        ReadCase{"{}", "{ }"}, ReadCase{" \n{ }\t", "{ }"},
        // Key order as typed, not sorted.
        ReadCase{R"({"b": 1, "a": {"$gt": {"$numberLong": "5"}}})",
                 R"({ "b" : { "$numberInt" : "1" }, "a" : { "$gt" : { "$numberLong" : "5" } } })"},
        // Whole numbers are 32-bit where they fit, else 64-bit; others doubles.
        ReadCase{
            R"({"i": 2147483647, "l": 2147483648, "d": 1.5, "z": -0.0})",
            R"({ "i" : { "$numberInt" : "2147483647" }, "l" : { "$numberLong" : "2147483648" }, )"
            R"("d" : { "$numberDouble" : "1.5" }, "z" : { "$numberDouble" : "-0.0" } })"},
        ReadCase{R"({"_id": {"$oid": "5f0c8a1b2c3d4e5f60718293"}})",
                 R"({ "_id" : { "$oid" : "5f0c8a1b2c3d4e5f60718293" } })"},
        // Relaxed and canonical dates alike.
        ReadCase{R"({"t": {"$gte": {"$date": "2026-12-01T00:00:00Z"}}})",
                 R"({ "t" : { "$gte" : { "$date" : { "$numberLong" : "1796083200000" } } } })"},
        ReadCase{R"({"t": {"$date": {"$numberLong": "-1"}}})",
                 R"({ "t" : { "$date" : { "$numberLong" : "-1" } } })"},
        ReadCase{R"({"name": {"$in": ["a", "é"]}, "seen": true, "gone": null})",
                 R"({ "name" : { "$in" : [ "a", "é" ] }, "seen" : true, "gone" : null })"}));

struct MistakeCase {
  std::string text;
  std::string message;
};

class QueryDocumentMistake : public testing::TestWithParam<MistakeCase> {};

// The whole message is compared, so a change in its wording or position fails here. The error must
// also be marked as a usage error, not just as a failure.
TEST_P(QueryDocumentMistake, SaysWhereAndWhy) {
  Result<BsonDocument> read = ParseQueryDocument(GetParam().text);
  ASSERT_FALSE(read.ok());
  EXPECT_TRUE(read.status().usage());
  EXPECT_EQ(read.status().message(), GetParam().message);
}

// Positions count from 1: in {"a": 1} x the stray x is the tenth character. The é takes two bytes
// in UTF-8, so counting bytes would give 8 where 7 is wanted. Text that is valid JSON but no
// object is reported at its first character after any blanks, hence 3 for the indented string.
// Faults in Extended JSON values, such as a bad $oid, carry no position. 1e400 is well-formed JSON
// but beyond the largest double, about 1.8e308, and is refused instead of becoming infinity.
INSTANTIATE_TEST_SUITE_P(
    Texts, QueryDocumentMistake,
    testing::Values(
        MistakeCase{"",
                    "not valid JSON at character 1: syntax error while parsing value - "
                    "unexpected end of input; expected '[', '{', or a literal"},
        MistakeCase{"{last_seen: 1}",
                    "not valid JSON at character 2: syntax error while parsing object key - "
                    "invalid literal; last read: '{l'; expected string literal"},
        MistakeCase{R"({"a": 1} x)",
                    "not valid JSON at character 10: syntax error while parsing "
                    "value - invalid literal; last read: '1} x'; "
                    "expected end of input"},
        // Characters, not bytes: the é before the fault counts once.
        MistakeCase{R"({"é": })",
                    "not valid JSON at character 7: syntax error while parsing "
                    "value - unexpected '}'; expected '[', '{', or a literal"},
        MistakeCase{R"([{"a": 1}])", "expected a JSON object at character 1, found an array"},
        MistakeCase{R"(  "a")", "expected a JSON object at character 3, found a string"},
        MistakeCase{"-1", "expected a JSON object at character 1, found a number"},
        MistakeCase{"null", "expected a JSON object at character 1, found null"},
        MistakeCase{R"({"_id": {"$oid": "zz"}})",
                    "invalid Extended JSON: Invalid input string \"zz\", looking for OID"},
        MistakeCase{R"({"n": {"$numberLong": "x"}})",
                    "invalid Extended JSON: Number \"x\" is invalid"},
        MistakeCase{R"({"n": 1e400})", "invalid Extended JSON: Number \"1e400\" is out of range"}));

}  // namespace
}  // namespace db
