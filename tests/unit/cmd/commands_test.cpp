// The data commands run whole (command line, handler, output) against the
// in-memory FakeDatabase: filters sent, order, output forms and failures.
#include "cmd/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/time_zone.h"
#include "base/temp_files.h"
#include "cli/console.h"
#include "cli/execute.h"
#include "client_filters.h"
#include "cmd/clients_filter.h"
#include "cmd/listing.h"
#include "fake_database.h"

namespace cmd {
namespace {

// out is what the command wrote to the program's output descriptor, err what the console captured,
// so a test can tell results from messages and check that a failure leaves out empty.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Tests fill device_, call Run, then look at the Outcome and at finds_. Run works on a copy of
// device_, so a test may change device_ between runs and the next run sees the change, while
// nothing a command does reaches back into it. finds_ describes the latest run only.
class CommandTest : public testing::Test {
 protected:
  // Runs the program's command line against a copy of device_; what the
  // commands asked is left in finds_.
  Outcome Run(std::vector<std::string> args) {
    // A new Program and command tree for each run, so flags given in one run, such as repeated
    // --columns, cannot add to those of the next.
    Program program;
    auto fake = std::make_unique<FakeDatabase>(device_);
    // Kept because the unique_ptr is empty after the move; the finds are read through it while
    // program still holds the database.
    FakeDatabase* seen = fake.get();
    program.mongoClient = std::move(fake);
    // Results go to a descriptor and not to the console, so a temporary file stands in for
    // standard output. It must be set before the command runs and stays open until its text has
    // been read back.
    int out = UnnamedTemporaryFile();
    program.standardOutput = out;
    auto root = NewRootCommand(program);
    cli::CapturingConsole console;
    // Never the default address: nothing is dialled, but the list shows it.
    args.insert(args.begin(), {"-a", "lab@10.9.8.7"});
    int status = cli::Execute(*root, args, console);
    // Copied out here because the fake goes away with program when Run returns. The assignment
    // replaces the finds of an earlier run instead of adding to them.
    finds_ = seen->finds;
    // The end offset is the number of bytes written, which sizes the string exactly; it is 0 when
    // the command wrote nothing. The read that follows starts at offset 0 by itself, so the file
    // position left at the end does not matter.
    std::string written(static_cast<std::size_t>(::lseek(out, 0, SEEK_END)), '\0');
    ::pread(out, written.data(), written.size(), 0);
    ::close(out);
    return {status, written, console.err};
  }

  // The filters in the order they were sent. Comparing the whole list also checks how many finds
  // there were.
  std::vector<std::string> FindFilters() const {
    std::vector<std::string> filters;
    for (const auto& find : finds_) filters.push_back(find.filter);
    return filters;
  }

  FakeDatabase device_;
  std::vector<FakeDatabase::Find> finds_;
};

TEST_F(CommandTest, ClientsOrderedByAddressWithMissingCells) {
  device_.collections[{"ace", "user"}] = {
      {{"fixed_ip", "10.0.0.10"}, {"name", "ten"}, {"hostname", "h10"}, {"mac", "m1"}},
      {{"fixed_ip", "10.0.0.9"}, {"name", "nine"}, {"mac", "m2"}},
      {{"name", "none"}, {"hostname", "hn"}, {"mac", "m3"}},
  };
  Outcome outcome = Run({"clients"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "+-----------+------+----------+-----+\n"
            "| FIXED_IP  | NAME | HOSTNAME | MAC |\n"
            "+-----------+------+----------+-----+\n"
            "| 10.0.0.9  | nine | -        | m2  |\n"
            "| 10.0.0.10 | ten  | h10      | m1  |\n"
            "| -         | none | hn       | m3  |\n"
            "+-----------+------+----------+-----+\n");
  // An ASSERT, because the lines after it index finds_[0], which must exist.
  ASSERT_EQ(finds_.size(), 1u);
  EXPECT_EQ(finds_[0].database, "ace");
  EXPECT_EQ(finds_[0].collection, "user");
}

TEST_F(CommandTest, ClientsFiltersFromTheSwitches) {
  struct Case {
    std::vector<std::string> args;
    const char* filter;
  };
  // The last case pins what both switches together mean: the filter of --dynamic alone, not the
  // two conditions joined.
  const Case cases[] = {
      {{"clients"}, kAll},
      {{"clients", "--fixed"}, kFixed},
      {{"clients", "-d"}, kDynamic},
      {{"clients", "-f", "-d"}, kDynamic},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args).status, 0);
    // The expected list has one element since finds_ starts afresh with each Run; a second find in
    // the same run would fail here as well.
    EXPECT_EQ(FindFilters(), std::vector<std::string>{c.filter}) << c.args.back();
  }
}

TEST_F(CommandTest, DevicesByIpInMarkdown) {
  // Stored with the higher address first, so the expected order can only come from sorting. The
  // records have ip and no fixed_ip, which is why the fixed_ip column shows dashes although the
  // rows are ordered by address.
  device_.collections[{"ace", "device"}] = {
      {{"ip", "10.0.0.2"}, {"name", "switch"}, {"mac", "b"}},
      {{"ip", "10.0.0.1"}, {"name", "gateway"}, {"mac", "a"}},
  };
  Outcome outcome = Run({"devices", "-r", "md"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Ordered by ip, shown in the four columns of the listing.
  EXPECT_EQ(outcome.out,
            "| fixed_ip | name | hostname | mac |\n"
            "| --- | --- | --- | --- |\n"
            "| - | gateway | - | a |\n"
            "| - | switch | - | b |\n");
  EXPECT_EQ(finds_[0].collection, "device");
}

// The same two records in both forms. A field a record lacks is left out of the JSON document but
// takes a dash in the table, where each row must fill its columns.
TEST_F(CommandTest, DumpJsonAndTable) {
  device_.collections[{"lab", "things"}] = {
      {{"name", "a"}, {"n", 1}},
      {{"name", "b,c"}},
  };
  Outcome json = Run({"dump", "lab", "things"});
  EXPECT_EQ(json.status, 0) << json.err;
  // Members come out in alphabetical order, n before name, although the record was written with
  // name first.
  EXPECT_EQ(
      json.out,
      "[\n  {\n    \"n\": 1,\n    \"name\": \"a\"\n  },\n  {\n    \"name\": \"b,c\"\n  }\n]\n");
  Outcome csv = Run({"dump", "-t", "-r", "csv", "lab", "things", "name", "n"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  // The comma inside b,c is both quoted and given a backslash, so the cell reads "b\,c" in the
  // output.
  EXPECT_EQ(csv.out, "name,n\na,1\n\"b\\,c\",-\n");
  EXPECT_EQ(FindFilters(), std::vector<std::string>{kAll});
}

// All query flags at once, to pin down how they sit together in one find: the filter keeps the
// order seen, a, and is not sorted like the exported documents.
TEST_F(CommandTest, DumpSendsTheQueryAsTyped) {
  Outcome outcome = Run({"dump", "lab", "things", "--filter", R"({"seen": {"$gt": 5}, "a": 1})",
                         "--sort", R"({"seen": -1})", "--limit", "3", "--skip", "2", "--fields",
                         "name,mac", "--fields", "name"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(finds_.size(), 1u);
  // Key order and number types as typed; a field named twice asked for once.
  EXPECT_EQ(finds_[0].filter,
            R"({ "seen" : { "$gt" : { "$numberInt" : "5" } }, "a" : { "$numberInt" : "1" } })");
  // The options have an order of their own (sort, projection, skip, limit), whatever the order of
  // the flags: --limit was typed before --skip. The two --fields add up, name,mac and then name
  // giving name and mac, and _id is switched off because it was not named.
  EXPECT_EQ(finds_[0].options,
            R"({ "sort" : { "seen" : { "$numberInt" : "-1" } }, )"
            R"("projection" : { "name" : { "$numberInt" : "1" }, "mac" : { "$numberInt" : "1" }, )"
            R"("_id" : { "$numberInt" : "0" } }, )"
            R"("skip" : { "$numberLong" : "2" }, "limit" : { "$numberLong" : "3" } })");
}

// Each option reaches the device on its own as well. A count beyond the
// largest the server reads (a signed 64-bit number) is sent as that largest
// count, as good as no bound, never wrapped round to a negative one.
TEST_F(CommandTest, EachQueryOptionAloneAndCountsBeyondTheServersRange) {
  struct Case {
    std::vector<std::string> flags;
    std::string options;
  };
  // The largest signed 64-bit number, 2 to the power 63 less 1, written as canonical Extended JSON
  // writes a 64-bit integer.
  const std::string most = R"({ "$numberLong" : "9223372036854775807" })";
  // The counts stand on both sides of the limit: 9223372036854775807 goes through as it is,
  // 9223372036854775808 is the first to be cut down, and 18446744073709551615, the largest
  // unsigned value, would become -1 if it were simply converted to signed. Each case has at least
  // two words in flags, which the failure text below relies on.
  const Case cases[] = {
      {{"--skip", "2"}, R"({ "skip" : { "$numberLong" : "2" } })"},
      {{"--limit", "3"}, R"({ "limit" : { "$numberLong" : "3" } })"},
      {{"--sort", R"({"seen": 1})"}, R"({ "sort" : { "seen" : { "$numberInt" : "1" } } })"},
      {{"--fields", "name"},
       R"({ "projection" : { "name" : { "$numberInt" : "1" }, "_id" : { "$numberInt" : "0" } } })"},
      // Zero is no bound and no skip: the plain find.
      {{"--skip", "0", "--limit", "0"}, ""},
      {{"--limit", "9223372036854775807"}, R"({ "limit" : )" + most + " }"},
      {{"--limit", "9223372036854775808"}, R"({ "limit" : )" + most + " }"},
      {{"--limit", "18446744073709551615"}, R"({ "limit" : )" + most + " }"},
      {{"--skip", "18446744073709551615"}, R"({ "skip" : )" + most + " }"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"dump", "lab", "things"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_EQ(finds_.size(), 1u);
    EXPECT_EQ(finds_[0].options, c.options) << c.flags[0] << " " << c.flags[1];
  }
}

// The device is asked for the fields shown, and no more.
TEST_F(CommandTest, ProjectionsOfTablesAndFields) {
  struct Case {
    std::vector<std::string> args;
    std::string options;
  };
  const std::string one = R"({ "$numberInt" : "1" })";
  const std::string zero = R"({ "$numberInt" : "0" })";
  // An empty options text means that no projection is sent and whole documents come back. devices
  // asks for ip although it is no column, because the rows are ordered by it; clients needs
  // nothing extra, as fixed_ip is already among its columns.
  const Case cases[] = {
      {{"dump", "-t", "lab", "things", "name", "mac"},
       R"({ "projection" : { "name" : )" + one + R"(, "mac" : )" + one + R"(, "_id" : )" + zero +
           " } }"},
      // _id only when it is a column.
      {{"dump", "-t", "lab", "things", "_id", "name"},
       R"({ "projection" : { "_id" : )" + one + R"(, "name" : )" + one + " } }"},
      // A column with a point names a top-level field, which the server
      // would read as a path: whole documents then.
      {{"dump", "-t", "lab", "things", "name", "a.b"}, ""},
      {{"dump", "-t", "lab", "things", "$x"}, ""},
      {{"dump", "lab", "things"}, ""},
      {{"dump", "lab", "things", "--fields", "_id"},
       R"({ "projection" : { "_id" : )" + one + " } }"},
      {{"clients", "-f"},
       R"({ "projection" : { "fixed_ip" : )" + one + R"(, "name" : )" + one + R"(, "hostname" : )" +
           one + R"(, "mac" : )" + one + R"(, "_id" : )" + zero + " } }"},
      {{"devices"},
       R"({ "projection" : { "fixed_ip" : )" + one + R"(, "name" : )" + one + R"(, "hostname" : )" +
           one + R"(, "mac" : )" + one + R"(, "ip" : )" + one + R"(, "_id" : )" + zero + " } }"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // finds_[0] is read next, so a run that asked nothing or asked twice ends the test here.
    ASSERT_EQ(finds_.size(), 1u);
    EXPECT_EQ(finds_[0].options, c.options) << c.args.back();
  }
}

TEST_F(CommandTest, RowsAsJsonAndJsonLines) {
  // The records try a missing hostname, a field that is no column (extra), characters that get
  // escaped and a mac that is a map. In that map b is written before a, and the output has them
  // sorted, while the columns themselves keep their order.
  device_.collections[{"ace", "user"}] = {
      {{"fixed_ip", "10.0.0.10"}, {"name", "ten"}, {"hostname", "h10"}, {"mac", "m1"}},
      {{"fixed_ip", "10.0.0.9"}, {"name", "nine"}, {"mac", "m2"}, {"extra", 1}},
      {{"name", "n<1>"}, {"hostname", "hn"}, {"mac", {{"b", 2.5}, {"a", {1, "x"}}}}},
  };
  Outcome json = Run({"clients", "--render", "json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // Ordered by address; the columns in order, each field's value, null
  // where there is none.
  EXPECT_EQ(json.out,
            "[\n"
            "  {\n"
            "    \"fixed_ip\": \"10.0.0.9\",\n"
            "    \"name\": \"nine\",\n"
            "    \"hostname\": null,\n"
            "    \"mac\": \"m2\"\n"
            "  },\n"
            "  {\n"
            "    \"fixed_ip\": \"10.0.0.10\",\n"
            "    \"name\": \"ten\",\n"
            "    \"hostname\": \"h10\",\n"
            "    \"mac\": \"m1\"\n"
            "  },\n"
            "  {\n"
            "    \"fixed_ip\": null,\n"
            "    \"name\": \"n\\u003c1\\u003e\",\n"
            "    \"hostname\": \"hn\",\n"
            "    \"mac\": {\n"
            "      \"a\": [\n"
            "        1,\n"
            "        \"x\"\n"
            "      ],\n"
            "      \"b\": 2.5\n"
            "    }\n"
            "  }\n"
            "]\n");
  // The mode is typed in capitals on purpose: names of render modes are matched without regard to
  // case.
  Outcome lines = Run({"clients", "-r", "JSONL"});
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.out,
            "{\"fixed_ip\":\"10.0.0.9\",\"name\":\"nine\",\"hostname\":null,\"mac\":\"m2\"}\n"
            "{\"fixed_ip\":\"10.0.0.10\",\"name\":\"ten\",\"hostname\":\"h10\",\"mac\":\"m1\"}\n"
            "{\"fixed_ip\":null,\"name\":\"n\\u003c1\\u003e\",\"hostname\":\"hn\","
            "\"mac\":{\"a\":[1,\"x\"],\"b\":2.5}}\n");
  // Columns as named, repeated ones too, in the order of retrieval.
  Outcome table = Run({"dump", "-t", "-r", "jsonl", "ace", "user", "name", "extra", "name"});
  EXPECT_EQ(table.out,
            "{\"name\":\"ten\",\"extra\":null,\"name\":\"ten\"}\n"
            "{\"name\":\"nine\",\"extra\":1,\"name\":\"nine\"}\n"
            "{\"name\":\"n\\u003c1\\u003e\",\"extra\":null,\"name\":\"n\\u003c1\\u003e\"}\n");
}

// The three empty results differ: a JSON array must still be a valid document, so it is [], while
// a file of JSON lines with no records has no lines at all.
TEST_F(CommandTest, NoRowsAsJsonIsAnEmptyArrayAndAsLinesNothing) {
  EXPECT_EQ(Run({"devices", "-r", "json"}).out, "[]\n");
  EXPECT_EQ(Run({"devices", "-r", "jsonl"}).out, "");
  EXPECT_EQ(Run({"dump", "--lines", "lab", "absent"}).out, "");
}

TEST_F(CommandTest, DumpLinesOneCompactDocumentPerLine) {
  // object() makes an empty map, which has to come out as {} and not as null or be dropped.
  device_.collections[{"lab", "things"}] = {
      {{"name", "a"}, {"n", 1}, {"tags", {"x", "y"}}, {"empty", db::Document::object()}},
      {{"name", "b<c"}},
  };
  Outcome outcome = Run({"dump", "--lines", "lab", "things"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The export's member order and escapes, without white space.
  EXPECT_EQ(outcome.out,
            "{\"empty\":{},\"n\":1,\"name\":\"a\",\"tags\":[\"x\",\"y\"]}\n"
            "{\"name\":\"b\\u003cc\"}\n");
}

TEST_F(CommandTest, DumpExtendedJsonKeepsKindsApart) {
  // The fake stores the whole number as an integer, the other as a double.
  device_.collections[{"lab", "things"}] = {{{"name", "a"}, {"n", 1}, {"d", 2.0}}};
  // Relaxed form writes plain numbers, yet 2.0 keeps its point so that it can still be told from
  // the integer 1. The capital in Relaxed checks that the name is matched without regard to case.
  Outcome lines = Run({"dump", "--ejson", "Relaxed", "--lines", "lab", "things"});
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.out, "{\"d\":2.0,\"n\":1,\"name\":\"a\"}\n");
  // Canonical form names the type of each number, and the wrapping object is indented like any
  // other member value.
  Outcome array = Run({"dump", "--ejson", "canonical", "lab", "things"});
  EXPECT_EQ(array.out,
            "[\n  {\n"
            "    \"d\": {\n      \"$numberDouble\": \"2.0\"\n    },\n"
            "    \"n\": {\n      \"$numberInt\": \"1\"\n    },\n"
            "    \"name\": \"a\"\n  }\n]\n");
  // With --ejson an empty result is an empty array, unlike the plain dump in the next test, which
  // writes null.
  EXPECT_EQ(Run({"dump", "--ejson", "canonical", "lab", "absent"}).out, "[]\n");
}

// A plain dump writes null for a collection with no records, while --lines writes nothing and
// --ejson writes []. The three cases need to be kept apart when the output code changes.
TEST_F(CommandTest, DumpOfNothingIsNull) {
  Outcome outcome = Run({"dump", "lab", "absent"});
  EXPECT_EQ(outcome.out, "null\n");
}

TEST_F(CommandTest, FailureMidResultWritesNothing) {
  device_.collections[{"lab", "things"}] = {{{"name", "a"}}, {{"name", "b"}}};
  // The find breaks after one of the two records has been handed over, so a command that wrote
  // records as they arrived would leave the first one in out. The output has to be held back until
  // the find has ended well.
  device_.failFindAfter = 1;
  for (std::vector<std::string> args :
       {std::vector<std::string>{"dump", "lab", "things"},
        std::vector<std::string>{"dump", "-t", "lab", "things", "name"}}) {
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // A failure at run time: the error line without the usage.
    EXPECT_EQ(outcome.err, "Error: cursor lost\n");
  }
}

// One case lacks the collection; the other has -t without a field, and a table needs at least one
// column. Both are refused before any find.
TEST_F(CommandTest, DumpArgumentMistakesAskNothing) {
  for (std::vector<std::string> args : {std::vector<std::string>{"dump", "lab"},
                                        std::vector<std::string>{"dump", "-t", "lab", "things"}}) {
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    // Searched for inside the text, not compared from its start, so the wording of the error line
    // is left open. The leading line break makes sure the usage begins on a line of its own.
    EXPECT_NE(
        outcome.err.find("\nUsage:\n  lanscry dump [flags] <database> <collection> [fields]\n"),
        std::string::npos)
        << outcome.err;
    EXPECT_TRUE(finds_.empty());
  }
}

TEST_F(CommandTest, ListTree) {
  // Sizes are in bytes and shown in whole millions, rounded down: 83886080 gives 83MB (it would be
  // 80 if divided by 1024 twice), 5000000 gives exactly 5MB and 999999 gives 0MB.
  device_.databases = {{"big", 83886080}, {"empty", 5000000}, {"tiny", 999999}};
  // zeta before alpha shows that collections keep the order in which the database names them. The
  // database called empty gets no collections and so appears as a leaf.
  device_.collectionNames["big"] = {"zeta", "alpha"};
  device_.collectionNames["tiny"] = {"only"};
  Outcome outcome = Run({"list", "-s", "light"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The root of the tree is the address Run passes with -a. The bar under big continues past its
  // collections because more databases follow; under tiny, the last one, there is blank space
  // instead.
  EXPECT_EQ(outcome.out,
            "── lab@10.9.8.7\n"
            "   ├─ big:83MB\n"
            "   │  ├─ zeta\n"
            "   │  └─ alpha\n"
            "   ├─ empty:5MB\n"
            "   └─ tiny:0MB\n"
            "      └─ only\n");
}

// The databases are read successfully and only the collections of big fail, so a tree written
// piece by piece would already have shown something. The test asks for all or nothing.
TEST_F(CommandTest, ListFailsWhole) {
  device_.databases = {{"big", 1}};
  device_.listCollectionsError = "listCollections refused";
  Outcome outcome = Run({"list"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "Error: listCollections refused\n");
}

TEST_F(CommandTest, Ping) {
  EXPECT_EQ(Run({"ping"}).out, "success\n");
  // Set after the first run; the next Run copies device_ again and so sees the error.
  device_.pingError = "server selection timeout";
  Outcome failed = Run({"ping"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "Error: server selection timeout\n");
}

// --- clients and devices: --columns, --seen-within, --raw ----------------------

// The texts below are in a zone an hour and a half ahead of UTC, so that a
// time written in UTC, or with the wrong offset, shows.
class ListingTest : public CommandTest {
 protected:
  // In this POSIX form the offset is what must be added to local time to reach UTC, so -1:30 means
  // ahead of UTC; the part in angle brackets is just the zone's abbreviation. Being a member, it
  // is in place before a test body starts.
  TimeZone zone_{"<+0130>-1:30"};

  // The canonical Extended JSON of the only find, or a failure.
  std::string OnlyFilter() const { return finds_.size() == 1 ? finds_[0].filter : "(no find)"; }
};

TEST_F(ListingTest, ColumnsInTheOrderGivenOrAfterTheDefaults) {
  // b is stored second but has the lower address, so it comes first in each clients result below.
  // The two records differ in config.net, a map in one and an array in the other, to try paths
  // through both.
  device_.collections[{"ace", "user"}] = {
      {{"fixed_ip", "10.0.0.2"},
       {"name", "a"},
       {"mac", "m1"},
       {"oui", "Apple"},
       {"config", {{"net", {{"ip", "192.0.2.1"}}}}}},
      {{"fixed_ip", "10.0.0.1"},
       {"name", "b"},
       {"mac", "m2"},
       {"oui", "Sonos"},
       {"config", {{"net", db::Document::array({1})}}}},
  };
  struct Case {
    std::vector<std::string> flags;
    const char* csv;
  };
  // For a the path config.net.ip gives 192.0.2.1. For b, config.net is the array [1], so the step
  // to ip finds nothing and the cell is a dash, though config.net itself still prints. name.x
  // fails in the same way, as a step into text.
  const Case cases[] = {
      // Still ordered by fixed_ip, which is not shown.
      {{"--columns", "oui,name"}, "oui,name\nSonos,b\nApple,a\n"},
      {{"--columns", "+oui"},
       "fixed_ip,name,hostname,mac,oui\n10.0.0.1,b,-,m2,Sonos\n10.0.0.2,a,-,m1,Apple\n"},
      // Given again: a list replaces, a list with + adds to what was chosen.
      {{"--columns", "oui", "--columns", "name"}, "name\nb\na\n"},
      {{"--columns", "name", "--columns=+mac,name"}, "name,mac,name\nb,m2,b\na,m1,a\n"},
      // A dotted path reaches into maps only; a step into anything else, or
      // a missing one, is a missing field.
      {{"--columns", "name,config.net.ip,config.net,config.none,name.x"},
       "name,config.net.ip,config.net,config.none,name.x\n"
       "b,-,[1],-,-\n"
       "a,192.0.2.1,map[ip:192.0.2.1],-,-\n"},
  };
  // Each case gets the same clients -r csv start with its own flags after it.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"clients", "-r", "csv"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.csv) << c.flags.back();
  }
  // The JSON rows name a path's value by the path.
  Outcome lines = Run({"clients", "-r", "jsonl", "--columns", "name,config.net.ip"});
  EXPECT_EQ(lines.out,
            "{\"name\":\"b\",\"config.net.ip\":null}\n"
            "{\"name\":\"a\",\"config.net.ip\":\"192.0.2.1\"}\n");
}

// The device is asked for the columns and the address field, and a path
// only where no shorter one named already brings it.
TEST_F(ListingTest, ProjectionOfTheColumns) {
  struct Case {
    std::vector<std::string> args;
    const char* projection;
  };
  // The address field, fixed_ip for clients and ip for devices, is added after the columns unless
  // something already brings it. In the second case config makes config.net.ip and config.net
  // needless; recent MongoDB servers refuse a projection that names both a path and its parent.
  // With fixed_ip.a the added fixed_ip covers the column.
  const Case cases[] = {
      {{"clients", "--columns", "name,oui"},
       R"({ "name" : 1, "oui" : 1, "fixed_ip" : 1, "_id" : 0 })"},
      {{"clients", "--columns", "config.net.ip,config,name,config.net"},
       R"({ "config" : 1, "name" : 1, "fixed_ip" : 1, "_id" : 0 })"},
      {{"clients", "--columns", "fixed_ip.a"}, R"({ "fixed_ip" : 1, "_id" : 0 })"},
      {{"devices", "--columns", "ip,name,ip"}, R"({ "ip" : 1, "name" : 1, "_id" : 0 })"},
      // A path from _id asks for it, so _id is not left out.
      {{"devices", "--columns", "_id.x,name"}, R"({ "_id.x" : 1, "name" : 1, "ip" : 1 })"},
      {{"devices", "--columns", "_id"}, R"({ "_id" : 1, "ip" : 1 })"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_EQ(finds_.size(), 1u);
    // Canonical Extended JSON writes each 1 and 0 as a 32-bit integer.
    std::string expected = c.projection;
    // Turns the short form of the cases into what the fake records. A number is followed either by
    // a space, as the last member, or by a comma, so each is replaced in both settings: "name" :
    // 1, becomes "name" : { "$numberInt" : "1" },.
    for (const char* number : {"1", "0"}) {
      std::string from = std::string(" : ") + number + " ";
      std::string to = std::string(R"( : { "$numberInt" : ")") + number + "\" } ";
      // The search goes on behind the text just put in, so each place is replaced once and the
      // loop ends when find returns npos.
      for (std::size_t at = 0; (at = expected.find(from, at)) != std::string::npos;) {
        expected.replace(at, from.size(), to);
        at += to.size();
      }
      from = std::string(" : ") + number + ",";
      to = std::string(R"( : { "$numberInt" : ")") + number + "\" },";
      for (std::size_t at = 0; (at = expected.find(from, at)) != std::string::npos;) {
        expected.replace(at, from.size(), to);
        at += to.size();
      }
    }
    EXPECT_EQ(finds_[0].options, R"({ "projection" : )" + expected + " }") << c.args.back();
  }
}

TEST_F(ListingTest, ColumnMistakesAreCommandLineErrors) {
  struct Case {
    const char* value;
    const char* message;
  };
  // Character positions count from 1 and include the leading +: in +name, the missing name is at
  // 7, one past the six characters typed. A bad path is quoted by itself, so name,a. is reported
  // as "a." and not as the whole list.
  const Case cases[] = {
      {"", "empty field name at character 1"},
      {"+", "empty field name at character 2"},
      {"name,,mac", "empty field name at character 6"},
      {"+name,", "empty field name at character 7"},
      {"$where", "\"$where\": a field name cannot start with $"},
      {"a..b", "\"a..b\": a dotted path has an empty step"},
      {".a", "\".a\": a dotted path has an empty step"},
      {"name,a.", "\"a.\": a dotted path has an empty step"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run({"devices", "--columns", c.value});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // The error line first repeats the whole value as typed, then gives the particular message.
    // The comparison stops after "Usage:", leaving the usage text itself open.
    const std::string line = std::string("Error: invalid argument \"") + c.value +
                             "\" for \"--columns\" flag: " + c.message + "\nUsage:\n";
    EXPECT_EQ(outcome.err.substr(0, line.size()), line);
    EXPECT_TRUE(finds_.empty()) << c.value;
  }
}

TEST_F(ListingTest, TimesAndDurationsForPeopleStoredForScripts) {
  // 1797547792 is 22:49:52 UTC on 17 December 2026, which is already the next day in the test's
  // zone, so a wrong offset changes the date as well. 273120 seconds are 3 days (259200), 3 hours
  // (10800) and 52 minutes (3120). The second record has values that are no time and no whole
  // number of seconds; they are shown as stored.
  device_.collections[{"ace", "device"}] = {
      {{"ip", "10.0.0.1"},
       {"name", "gw"},
       {"last_seen", 1797547792},
       {"uptime", 273120},
       {"first_seen", 1797547792}},
      {{"ip", "10.0.0.2"}, {"name", "ap"}, {"last_seen", "soon"}, {"uptime", 59.5}},
  };
  const std::vector<std::string> columns = {"--columns", "name,last_seen,uptime,first_seen"};
  struct Case {
    std::vector<std::string> flags;
    const char* out;
  };
  // uptime stays aligned right even when written as 3d 3h 52m, while first_seen, with a missing
  // cell among its numbers, is aligned left. Where a time is shown as stored, the table forms
  // write the large number with an exponent; the JSON lines write 1797547792 in full.
  const Case cases[] = {
      // first_seen is not a time devices know: as stored.
      {{},
       "+------+------------------+-----------+-----------------+\n"
       "| NAME | LAST_SEEN        |    UPTIME | FIRST_SEEN      |\n"
       "+------+------------------+-----------+-----------------+\n"
       "| gw   | 2026-12-18 00:19 | 3d 3h 52m | 1.797547792e+09 |\n"
       "| ap   | soon             |      59.5 | -               |\n"
       "+------+------------------+-----------+-----------------+\n"},
      {{"-r", "md"},
       "| name | last_seen | uptime | first_seen |\n"
       "| --- | --- | ---:| --- |\n"
       "| gw | 2026-12-18 00:19 | 3d 3h 52m | 1.797547792e+09 |\n"
       "| ap | soon | 59.5 | - |\n"},
      {{"-r", "html"},
       "<table class=\"lanscry-table\">\n"
       "  <thead>\n"
       "  <tr>\n"
       "    <th>name</th>\n"
       "    <th>last_seen</th>\n"
       "    <th align=\"right\">uptime</th>\n"
       "    <th>first_seen</th>\n"
       "  </tr>\n"
       "  </thead>\n"
       "  <tbody>\n"
       "  <tr>\n"
       "    <td>gw</td>\n"
       "    <td>2026-12-18 00:19</td>\n"
       "    <td align=\"right\">3d 3h 52m</td>\n"
       "    <td>1.797547792e+09</td>\n"
       "  </tr>\n"
       "  <tr>\n"
       "    <td>ap</td>\n"
       "    <td>soon</td>\n"
       "    <td align=\"right\">59.5</td>\n"
       "    <td>-</td>\n"
       "  </tr>\n"
       "  </tbody>\n"
       "</table>\n"},
      // CSV: ISO 8601 for a spreadsheet, uptime in seconds.
      {{"-r", "csv"},
       "name,last_seen,uptime,first_seen\n"
       "gw,2026-12-18T00:19:52+01:30,273120,1.797547792e+09\n"
       "ap,soon,59.5,-\n"},
      {{"-r", "csv", "--raw"},
       "name,last_seen,uptime,first_seen\n"
       "gw,1.797547792e+09,273120,1.797547792e+09\n"
       "ap,soon,59.5,-\n"},
      {{"--raw", "-r", "md"},
       "| name | last_seen | uptime | first_seen |\n"
       "| --- | --- | ---:| --- |\n"
       "| gw | 1.797547792e+09 | 273120 | 1.797547792e+09 |\n"
       "| ap | soon | 59.5 | - |\n"},
      // JSON keeps what is stored, with or without --raw.
      {{"-r", "jsonl"},
       "{\"name\":\"gw\",\"last_seen\":1797547792,\"uptime\":273120,\"first_seen\":1797547792}\n"
       "{\"name\":\"ap\",\"last_seen\":\"soon\",\"uptime\":59.5,\"first_seen\":null}\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"devices"};
    args.insert(args.end(), columns.begin(), columns.end());
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The default table has no flags of its own, and back() must not be called on an empty vector,
    // hence the fixed label.
    EXPECT_EQ(outcome.out, c.out) << (c.flags.empty() ? "table" : c.flags.back());
  }
}

TEST_F(ListingTest, OnlyTheTimesOfEachCollectionAndNeverInDump) {
  // The small values make the results easy to check: 0 is the start of 1970 in UTC and so 01:30
  // here, 60 is a minute later and 3600 an hour later. It also shows that 0 counts as a time and
  // not as missing.
  const db::Document record = {{"fixed_ip", "10.0.0.1"},    {"first_seen", 0},
                               {"last_seen", 1797547792},   {"assoc_time", 60},
                               {"latest_assoc_time", 3600}, {"uptime", 273120}};
  device_.collections[{"ace", "user"}] = {record};
  // For clients first_seen is converted, unlike in the devices listing above, so the set of time
  // fields belongs to the command. uptime stays in seconds, as CSV has it.
  Outcome clients = Run({"clients", "-r", "csv", "--columns",
                         "first_seen,last_seen,assoc_time,latest_assoc_time,uptime"});
  EXPECT_EQ(clients.out,
            "first_seen,last_seen,assoc_time,latest_assoc_time,uptime\n"
            "1970-01-01T01:30:00+01:30,2026-12-18T00:19:52+01:30,1970-01-01T01:31:00+01:30,"
            "1970-01-01T02:30:00+01:30,273120\n");
  // The same record through dump gives the stored numbers: the conversion goes with the listings,
  // not with the field names.
  Outcome dump = Run({"dump", "-t", "-r", "csv", "ace", "user", "last_seen", "uptime"});
  EXPECT_EQ(dump.out, "last_seen,uptime\n1.797547792e+09,273120\n");
}

// The cutoff is this machine's clock less the duration, read while the
// command runs; the device compares it with last_seen.
TEST_F(ListingTest, SeenWithinFiltersOnTheDevice) {
  // within is the duration in seconds. The cutoff depends on the clock and cannot be written down,
  // so before and after hold the fixed text on either side of it.
  struct Case {
    std::vector<std::string> args;
    std::int64_t within;
    std::string before;  // the filter up to the cutoff
    std::string after;
  };
  const std::string seen = R"({ "last_seen" : { "$gte" : { "$numberLong" : ")";
  // 2w is 2 * 604800 seconds and 1h30m is 3600 + 1800 = 5400. Without a switch the condition
  // stands alone; with one, the two are joined by $and, the switch's filter first and kept whole,
  // even though kFixed is an $and itself. A plain 0 is accepted without a unit.
  const Case cases[] = {
      {{"clients", "--seen-within", "1h"}, 3600, seen, "\" } } }"},
      {{"devices", "--seen-within=2w"}, 2 * 604800, seen, "\" } } }"},
      {{"clients", "--seen-within", "1h30m", "--fixed"},
       5400,
       std::string(R"({ "$and" : [ )") + kFixed + ", " + seen,
       "\" } } } ] }"},
      {{"clients", "-d", "--seen-within", "0"},
       0,
       std::string(R"({ "$and" : [ )") + kDynamic + ", " + seen,
       "\" } } } ] }"},
  };
  for (const Case& c : cases) {
    // Reading the clock on both sides of the run brackets the moment the command read it. If start
    // is 1000000, end is 1000001 and within is 3600, the cutoff must be 996400 or 996401.
    const std::int64_t start = std::time(nullptr);
    Outcome outcome = Run(c.args);
    const std::int64_t end = std::time(nullptr);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string filter = OnlyFilter();
    // Both ends are checked before the digits are cut out, since the length in the next step is a
    // subtraction that makes sense only if they are there.
    ASSERT_TRUE(filter.starts_with(c.before) && filter.ends_with(c.after)) << filter;
    const std::string number =
        filter.substr(c.before.size(), filter.size() - c.before.size() - c.after.size());
    const std::int64_t cutoff = std::stoll(number);
    EXPECT_GE(cutoff, start - c.within) << filter;
    EXPECT_LE(cutoff, end - c.within) << filter;
  }
}

// Calls the function directly with a fixed time, so the whole document can be compared without the
// clock. With an empty filter the condition is returned by itself, not as an $and of one; a time
// before 1970 is passed on as a negative number.
TEST_F(ListingTest, LastSeenSinceJoinsTheFilter) {
  EXPECT_EQ(WithLastSeenSince(db::BsonDocument(), -5).CanonicalJson(),
            R"({ "last_seen" : { "$gte" : { "$numberLong" : "-5" } } })");
  EXPECT_EQ(WithLastSeenSince(ClientsFilter(true, false), 1797547792).CanonicalJson(),
            std::string(R"({ "$and" : [ )") + kFixed +
                R"(, { "last_seen" : { "$gte" : { "$numberLong" : "1797547792" } } } ] })");
}

TEST_F(ListingTest, SeenWithinMistakesAreCommandLineErrors) {
  struct Case {
    const char* value;
    const char* message;
  };
  // 15 is refused for want of a unit, while 0 is accepted in the test above. 1.5h stops at the
  // point, and the message offers the same time in whole minutes, 90m.
  const Case cases[] = {
      {"", "empty duration: give a number and a unit, such as 15m or 1h"},
      {"-5m", "negative duration"},
      {"soon", "expected a number at \"soon\""},
      {"15", "missing unit after 15 (s, m, h, d or w)"},
      {"5x", "unknown unit \"x\" (s, m, h, d or w)"},
      {"1.5h", "whole numbers only (90m, not 1.5h)"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run({"clients", "--seen-within", c.value});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    const std::string line = std::string("Error: invalid argument \"") + c.value +
                             "\" for \"--seen-within\" flag: " + c.message + "\nUsage:\n";
    EXPECT_EQ(outcome.err.substr(0, line.size()), line);
    EXPECT_TRUE(finds_.empty()) << c.value;
  }
}

// --- devices: states in words ------------------------------------------------

// Every code, the numbers past them and beside them, and values that are no
// number, one device each (ordered by ip as listed).
TEST_F(ListingTest, DeviceStatesInWords) {
  // 0 to 8 have words; 9, -1, 2.5 and 1e10 do not and appear as "state" and the number. 1.0 is a
  // double but equals 1, so it reads as connected. The text "1" and true are no numbers and stay
  // as they are. A stored null shows as <nil>, unlike a missing field.
  const std::vector<db::Document> states = {
      0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 2.5, 1.0, 1e10, "1", true, nullptr,
  };
  std::vector<db::Document> devices;
  for (std::size_t i = 0; i < states.size(); ++i) {
    devices.push_back({{"ip", "10.0.0." + std::to_string(i + 1)},
                       {"name", "d" + std::to_string(i)},
                       {"state", states[i]}});
  }
  // Has no state field at all, to set a missing value against the stored null of d16. Its address
  // puts it last.
  devices.push_back({{"ip", "10.0.0.99"}, {"name", "none"}});
  device_.collections[{"ace", "device"}] = devices;
  Outcome outcome = Run({"devices", "-r", "csv", "--columns", "name,state"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "name,state\n"
            "d0,disconnected\n"
            "d1,connected\n"
            "d2,pending adoption\n"
            "d3,firmware mismatch\n"
            "d4,upgrading\n"
            "d5,provisioning\n"
            "d6,heartbeat missed\n"
            "d7,adopting\n"
            "d8,deleting\n"
            "d9,state 9\n"
            "d10,state -1\n"
            "d11,state 2.5\n"
            "d12,connected\n"
            "d13,state 1e+10\n"
            "d14,1\n"
            "d15,true\n"
            "d16,<nil>\n"
            "none,-\n");
}

// Words in the tables for people and CSV; the stored number in the JSON
// forms, with --raw, in dump, and in a client's field of the same name.
TEST_F(ListingTest, StatesInWordsForPeopleNumbersForScripts) {
  device_.collections[{"ace", "device"}] = {
      {{"ip", "10.0.0.1"}, {"name", "gw"}, {"state", 1}},
      {{"ip", "10.0.0.2"}, {"name", "ap"}, {"state", 9}},
  };
  device_.collections[{"ace", "user"}] = {{{"fixed_ip", "10.0.0.3"}, {"state", 1}}};
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  // With --raw the state column holds nothing but numbers and is aligned right. State 9 has no
  // word, so it shows what each form does with an unknown code. The clients case has the same
  // field name and still prints 1, since the words belong to devices.
  const Case cases[] = {
      // Words are text: the column is aligned left.
      {{"devices", "--columns", "name,state"},
       "+------+-----------+\n"
       "| NAME | STATE     |\n"
       "+------+-----------+\n"
       "| gw   | connected |\n"
       "| ap   | state 9   |\n"
       "+------+-----------+\n"},
      {{"devices", "--columns", "name,state", "-r", "md"},
       "| name | state |\n"
       "| --- | --- |\n"
       "| gw | connected |\n"
       "| ap | state 9 |\n"},
      {{"devices", "--columns", "name,state", "--raw"},
       "+------+-------+\n"
       "| NAME | STATE |\n"
       "+------+-------+\n"
       "| gw   |     1 |\n"
       "| ap   |     9 |\n"
       "+------+-------+\n"},
      {{"devices", "--columns", "name,state", "-r", "csv", "--raw"}, "name,state\ngw,1\nap,9\n"},
      {{"devices", "--columns", "name,state", "-r", "jsonl"},
       "{\"name\":\"gw\",\"state\":1}\n{\"name\":\"ap\",\"state\":9}\n"},
      {{"devices", "--columns", "state", "-r", "json"},
       "[\n  {\n    \"state\": 1\n  },\n  {\n    \"state\": 9\n  }\n]\n"},
      {{"dump", "-t", "-r", "csv", "ace", "device", "state"}, "state\n1\n9\n"},
      {{"clients", "-r", "csv", "--columns", "state"}, "state\n1\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.args.back();
  }
}

// --- clients and devices: sites -------------------------------------------------

constexpr char kDefaultId[] = "5f1e2d3c4b5a697887766550";
// The ids differ in their last two digits alone, so a comparison has to take in the whole id to
// tell the sites apart. Each constant is used both as an object id and as plain text.
constexpr char kShopId[] = "5f1e2d3c4b5a697887766560";
constexpr char kCafeId[] = "5f1e2d3c4b5a697887766570";
constexpr char kLabId[] = "5f1e2d3c4b5a697887766580";

// A site of each kind: object ids and a text id, a desc beyond ASCII, one
// without desc, and records of the site collection no one can name.
std::vector<db::Document> Sites() {
  // The record with the number 7 as _id and the one with no name are left out of the list of sites
  // in the error messages below. lab has no desc, so its short name serves as the name shown.
  return {
      {{"_id", {{"$oid", kDefaultId}}}, {"name", "default"}, {"desc", "Default"}},
      {{"_id", {{"$oid", kShopId}}}, {"name", "k7t2qx9m"}, {"desc", "Shop"}},
      {{"_id", "wh-1"}, {"name", "w4r3h0u5"}, {"desc", "Warehouse"}},
      {{"_id", {{"$oid", kCafeId}}}, {"name", "c4f3n0rd"}, {"desc", "Café Nord"}},
      {{"_id", {{"$oid", kLabId}}}, {"name", "lab"}},
      {{"_id", 7}, {"name", "numbered"}, {"desc", "Numbered"}},
      {{"_id", {{"$oid", "5f1e2d3c4b5a697887766590"}}}},
  };
}

// The condition that keeps the records of the site with that object id.
std::string SiteIn(const std::string& id) {
  // Records may hold site_id as an object id or as the same digits in text, so the condition lists
  // both forms; matching one alone would drop the records written the other way.
  return R"({ "site_id" : { "$in" : [ { "$oid" : ")" + id + R"(" }, ")" + id + R"(" ] } })";
}

// The look-up asks for just the id to match records by and the two names a site can be called. _id
// is named here, so it is not switched off.
constexpr char kSiteLookUp[] =
    R"({ "projection" : { "_id" : { "$numberInt" : "1" }, )"
    R"("name" : { "$numberInt" : "1" }, "desc" : { "$numberInt" : "1" } } })";

TEST_F(ListingTest, SiteFiltersOnTheDeviceAfterOneLookUp) {
  device_.collections[{"ace", "site"}] = Sites();
  struct Case {
    std::vector<std::string> args;
    std::string collection;
    std::string filter;
  };
  // default is both the desc and the short name of one site, which counts as a single match and
  // not as ambiguous. CAFÉ NORD finds Café Nord, so letters beyond ASCII are compared without
  // regard to case too. For wh-1 there is no second form, hence a plain equality instead of $in.
  const Case cases[] = {
      // The name shown or the short name, without regard to case.
      {{"clients", "--site", "SHOP"}, "user", SiteIn(kShopId)},
      {{"clients", "--site", "k7t2qx9m"}, "user", SiteIn(kShopId)},
      {{"devices", "--site", "default"}, "device", SiteIn(kDefaultId)},
      {{"devices", "--site=CAFÉ NORD"}, "device", SiteIn(kCafeId)},
      {{"clients", "--site", "Lab"}, "user", SiteIn(kLabId)},
      // A text _id is matched as the text.
      {{"devices", "--site", "warehouse"}, "device", R"({ "site_id" : "wh-1" })"},
      // Every switch must pass too.
      {{"clients", "--fixed", "--site", "shop"},
       "user",
       std::string(R"({ "$and" : [ )") + kFixed + ", " + SiteIn(kShopId) + " ] }"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The sites must be asked for first, because the filter of the second find is built from the
    // id found there. The first find carries no filter: the name is matched by the program and not
    // by the database.
    ASSERT_EQ(finds_.size(), 2u) << c.args.back();
    EXPECT_EQ(finds_[0].database, "ace");
    EXPECT_EQ(finds_[0].collection, "site");
    EXPECT_EQ(finds_[0].filter, kAll);
    EXPECT_EQ(finds_[0].options, kSiteLookUp);
    EXPECT_EQ(finds_[1].collection, c.collection);
    EXPECT_EQ(finds_[1].filter, c.filter) << c.args.back();
  }
  // With --seen-within: the switch's, the site's, then last_seen.
  Outcome seen = Run({"clients", "-d", "--seen-within", "1h", "--site", "shop"});
  EXPECT_EQ(seen.status, 0) << seen.err;
  ASSERT_EQ(finds_.size(), 2u);
  // Three conditions share one $and and are not nested in pairs. The text stops where the cutoff
  // begins; its value depends on the clock and is left unchecked here.
  const std::string before = std::string(R"({ "$and" : [ )") + kDynamic + ", " + SiteIn(kShopId) +
                             R"(, { "last_seen" : { "$gte" : { "$numberLong" : ")";
  EXPECT_TRUE(finds_[1].filter.starts_with(before)) << finds_[1].filter;
  EXPECT_TRUE(finds_[1].filter.ends_with("\" } } } ] }")) << finds_[1].filter;
}

TEST_F(ListingTest, SiteThatNamesNoSingleSiteWritesNothing) {
  // A writable array, because mkdtemp replaces the X characters in place; the path below is
  // therefore built after the call.
  char directory[] = "/tmp/lanscry-site-XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  const std::string path = std::string(directory) + "/out.txt";
  struct Case {
    std::vector<db::Document> sites;
    std::string name;
    std::string error;
  };
  // SHOP fits the first site by its desc and the second by its short name, without regard to case.
  // One name that fits two different sites must be refused, not settled in favour of the first.
  const std::vector<db::Document> twoShops = {
      {{"_id", {{"$oid", kShopId}}}, {"name", "k7t2qx9m"}, {"desc", "Shop"}},
      {{"_id", {{"$oid", kCafeId}}}, {"name", "shop"}, {"desc", "Warehouse"}},
  };
  const Case cases[] = {
      {Sites(), "office",
       "Error: unknown site \"office\": the sites are Default (default), Shop (k7t2qx9m), "
       "Warehouse (w4r3h0u5), Café Nord (c4f3n0rd), lab\n"},
      // A name no site can be given is not one.
      {Sites(), "Numbered",
       "Error: unknown site \"Numbered\": the sites are Default (default), Shop (k7t2qx9m), "
       "Warehouse (w4r3h0u5), Café Nord (c4f3n0rd), lab\n"},
      {{}, "shop", "Error: unknown site \"shop\": the controller has no sites\n"},
      {twoShops, "SHOP",
       "Error: ambiguous site \"SHOP\": it names Shop (k7t2qx9m), Warehouse (shop)\n"},
  };
  for (const Case& c : cases) {
    device_.collections[{"ace", "site"}] = c.sites;
    // A record is there to be shown, so an empty out really means that the command stopped and not
    // that it had nothing to print.
    device_.collections[{"ace", "user"}] = {{{"fixed_ip", "10.0.0.1"}, {"name", "a"}}};
    // Each mistake is tried on both commands, the second time with -o, to see that no output file
    // appears either.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"clients", "--site", c.name},
          std::vector<std::string>{"devices", "--site", c.name, "-o", path}}) {
      Outcome outcome = Run(args);
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, c.error);
      // The look-up, and no find of the records.
      ASSERT_EQ(finds_.size(), 1u) << c.name;
      EXPECT_EQ(finds_[0].collection, "site");
      // access returns 0 for a file that exists. Even an empty file would fail here, so the output
      // must not be opened before the site is known.
      EXPECT_NE(::access(path.c_str(), F_OK), 0) << c.name;
    }
  }
  // A look-up that fails is the failure, and nothing else is asked.
  device_.collections[{"ace", "site"}] = Sites();
  // With 0 the find breaks before its first record. The look-up is the first find of the run, so
  // it is the one that fails, and the single recorded find shows that the command stopped there.
  device_.failFindAfter = 0;
  Outcome failed = Run({"clients", "--site", "shop", "-o", path});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Error: cursor lost\n");
  EXPECT_EQ(finds_.size(), 1u);
  // The directory is removed next, and rmdir works only on an empty one, which it is as long as no
  // run created the file.
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
  ::rmdir(directory);
}

TEST_F(ListingTest, EmptySiteIsACommandLineError) {
  device_.collections[{"ace", "site"}] = Sites();
  Outcome outcome = Run({"devices", "--site="});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // Includes the usage line of devices, so the mistake is known to be found while that command's
  // flags are read.
  const std::string line =
      "Error: invalid argument \"\" for \"--site\" flag: empty site name: give the name the "
      "controller shows, or its short name\nUsage:\n  lanscry devices [flags]\n";
  EXPECT_EQ(outcome.err.substr(0, line.size()), line);
  // Not even the look-up is made, although the sites are there to be asked for.
  EXPECT_TRUE(finds_.empty());
}

// The column site names each record's site by its site_id, in either
// form; the device is asked for site_id in its place.
TEST_F(ListingTest, SiteColumnNamesEachRecordsSite) {
  device_.collections[{"ace", "site"}] = Sites();
  // Eight records, in address order, that differ in how site_id is stored: a and b give the same
  // site as object id and as text, c has a text id, and e, f and g lead to no site. g also has a
  // stored field called site, which must not show through.
  device_.collections[{"ace", "user"}] = {
      {{"fixed_ip", "10.0.0.1"}, {"name", "a"}, {"site_id", {{"$oid", kShopId}}}},
      {{"fixed_ip", "10.0.0.2"}, {"name", "b"}, {"site_id", kShopId}},
      {{"fixed_ip", "10.0.0.3"}, {"name", "c"}, {"site_id", "wh-1"}},
      // No desc: its short name.
      {{"fixed_ip", "10.0.0.4"}, {"name", "d"}, {"site_id", {{"$oid", kLabId}}}},
      // A site_id that names no site, none, or one of no kind an id has; a
      // stored field of the column's name is not what it shows.
      {{"fixed_ip", "10.0.0.5"}, {"name", "e"}, {"site_id", "nowhere"}},
      {{"fixed_ip", "10.0.0.6"}, {"name", "f"}},
      {{"fixed_ip", "10.0.0.7"}, {"name", "g"}, {"site_id", 7}, {"site", "stored"}},
      {{"fixed_ip", "10.0.0.8"},
       {"name", "h"},
       {"site_id", {{"$oid", kCafeId}}},
       {"config", {{"net", "lan"}}}},
  };
  struct Case {
    std::vector<std::string> flags;
    const char* out;
  };
  // The fake hands back its records whatever the filter says, so the last case still lists all
  // eight although --site names one; it is there for the naming under --raw and for the count of
  // finds. A record without a known site gets a dash in CSV and null in JSON.
  const Case cases[] = {
      {{"-r", "csv"},
       "name,site\na,Shop\nb,Shop\nc,Warehouse\nd,lab\ne,-\nf,-\ng,-\nh,Café Nord\n"},
      {{"-r", "jsonl"},
       "{\"name\":\"a\",\"site\":\"Shop\"}\n{\"name\":\"b\",\"site\":\"Shop\"}\n"
       "{\"name\":\"c\",\"site\":\"Warehouse\"}\n{\"name\":\"d\",\"site\":\"lab\"}\n"
       "{\"name\":\"e\",\"site\":null}\n{\"name\":\"f\",\"site\":null}\n"
       "{\"name\":\"g\",\"site\":null}\n{\"name\":\"h\",\"site\":\"Café Nord\"}\n"},
      // --raw is about times, durations and states: a site is still named.
      {{"-r", "csv", "--raw", "--site", "CAFÉ NORD"},
       "name,site\na,Shop\nb,Shop\nc,Warehouse\nd,lab\ne,-\nf,-\ng,-\nh,Café Nord\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"clients", "--columns", "name,site"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.flags.back();
    // One look-up, for the column and --site alike.
    ASSERT_EQ(finds_.size(), 2u);
    EXPECT_EQ(finds_[0].collection, "site");
    // site_id stands where site was in the column list, followed by fixed_ip for the ordering. The
    // made-up column itself is not asked for, as the database has no such field to rely on.
    EXPECT_EQ(finds_[1].options,
              R"({ "projection" : { "name" : { "$numberInt" : "1" }, )"
              R"("site_id" : { "$numberInt" : "1" }, "fixed_ip" : { "$numberInt" : "1" }, )"
              R"("_id" : { "$numberInt" : "0" } } })");
  }
  // Beside a dotted path, whose row is made of the values at the paths.
  Outcome paths =
      Run({"clients", "-r", "csv", "--columns", "config.net,site", "--site", "café nord"});
  // Only h has config.net, and the others take a dash there while their sites are still named, so
  // the two kinds of column do not disturb each other.
  EXPECT_EQ(paths.out,
            "config.net,site\n-,Shop\n-,Shop\n-,Warehouse\n-,lab\n-,-\n-,-\n-,-\nlan,Café Nord\n");
  // No site column and no --site: no look-up.
  EXPECT_EQ(Run({"clients", "--columns", "name,site_id"}).status, 0);
  // site_id is an ordinary stored field when named as a column. The single find, on user, shows
  // that the look-up is made only when a site has to be named or matched.
  ASSERT_EQ(finds_.size(), 1u);
  EXPECT_EQ(finds_[0].collection, "user");
}

}  // namespace
}  // namespace cmd
