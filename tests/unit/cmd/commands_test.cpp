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

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class CommandTest : public testing::Test {
 protected:
  // Runs the program's command line against a copy of device_; what the
  // commands asked is left in finds_.
  Outcome Run(std::vector<std::string> args) {
    Program program;
    auto fake = std::make_unique<FakeDatabase>(device_);
    FakeDatabase* seen = fake.get();
    program.mongoClient = std::move(fake);
    int out = UnnamedTemporaryFile();
    program.standardOutput = out;
    auto root = NewRootCommand(program);
    cli::CapturingConsole console;
    // Never the default address: nothing is dialled, but the list shows it.
    args.insert(args.begin(), {"-a", "lab@10.9.8.7"});
    int status = cli::Execute(*root, args, console);
    finds_ = seen->finds;
    std::string written(static_cast<std::size_t>(::lseek(out, 0, SEEK_END)), '\0');
    ::pread(out, written.data(), written.size(), 0);
    ::close(out);
    return {status, written, console.err};
  }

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
  ASSERT_EQ(finds_.size(), 1u);
  EXPECT_EQ(finds_[0].database, "ace");
  EXPECT_EQ(finds_[0].collection, "user");
}

TEST_F(CommandTest, ClientsFiltersFromTheSwitches) {
  struct Case {
    std::vector<std::string> args;
    const char* filter;
  };
  const Case cases[] = {
      {{"clients"}, kAll},
      {{"clients", "--fixed"}, kFixed},
      {{"clients", "-d"}, kDynamic},
      {{"clients", "-f", "-d"}, kDynamic},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args).status, 0);
    EXPECT_EQ(FindFilters(), std::vector<std::string>{c.filter}) << c.args.back();
  }
}

TEST_F(CommandTest, DevicesByIpInMarkdown) {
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

TEST_F(CommandTest, DumpJsonAndTable) {
  device_.collections[{"lab", "things"}] = {
      {{"name", "a"}, {"n", 1}},
      {{"name", "b,c"}},
  };
  Outcome json = Run({"dump", "lab", "things"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(
      json.out,
      "[\n  {\n    \"n\": 1,\n    \"name\": \"a\"\n  },\n  {\n    \"name\": \"b,c\"\n  }\n]\n");
  Outcome csv = Run({"dump", "-t", "-r", "csv", "lab", "things", "name", "n"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, "name,n\na,1\n\"b\\,c\",-\n");
  EXPECT_EQ(FindFilters(), std::vector<std::string>{kAll});
}

TEST_F(CommandTest, DumpSendsTheQueryAsTyped) {
  Outcome outcome = Run({"dump", "lab", "things", "--filter", R"({"seen": {"$gt": 5}, "a": 1})",
                         "--sort", R"({"seen": -1})", "--limit", "3", "--skip", "2", "--fields",
                         "name,mac", "--fields", "name"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(finds_.size(), 1u);
  // Key order and number types as typed; a field named twice asked for once.
  EXPECT_EQ(finds_[0].filter,
            R"({ "seen" : { "$gt" : { "$numberInt" : "5" } }, "a" : { "$numberInt" : "1" } })");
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
  const std::string most = R"({ "$numberLong" : "9223372036854775807" })";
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
    ASSERT_EQ(finds_.size(), 1u);
    EXPECT_EQ(finds_[0].options, c.options) << c.args.back();
  }
}

TEST_F(CommandTest, RowsAsJsonAndJsonLines) {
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

TEST_F(CommandTest, NoRowsAsJsonIsAnEmptyArrayAndAsLinesNothing) {
  EXPECT_EQ(Run({"devices", "-r", "json"}).out, "[]\n");
  EXPECT_EQ(Run({"devices", "-r", "jsonl"}).out, "");
  EXPECT_EQ(Run({"dump", "--lines", "lab", "absent"}).out, "");
}

TEST_F(CommandTest, DumpLinesOneCompactDocumentPerLine) {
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
  Outcome lines = Run({"dump", "--ejson", "Relaxed", "--lines", "lab", "things"});
  EXPECT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(lines.out, "{\"d\":2.0,\"n\":1,\"name\":\"a\"}\n");
  Outcome array = Run({"dump", "--ejson", "canonical", "lab", "things"});
  EXPECT_EQ(array.out,
            "[\n  {\n"
            "    \"d\": {\n      \"$numberDouble\": \"2.0\"\n    },\n"
            "    \"n\": {\n      \"$numberInt\": \"1\"\n    },\n"
            "    \"name\": \"a\"\n  }\n]\n");
  EXPECT_EQ(Run({"dump", "--ejson", "canonical", "lab", "absent"}).out, "[]\n");
}

TEST_F(CommandTest, DumpOfNothingIsNull) {
  Outcome outcome = Run({"dump", "lab", "absent"});
  EXPECT_EQ(outcome.out, "null\n");
}

TEST_F(CommandTest, FailureMidResultWritesNothing) {
  device_.collections[{"lab", "things"}] = {{{"name", "a"}}, {{"name", "b"}}};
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

TEST_F(CommandTest, DumpArgumentMistakesAskNothing) {
  for (std::vector<std::string> args : {std::vector<std::string>{"dump", "lab"},
                                        std::vector<std::string>{"dump", "-t", "lab", "things"}}) {
    Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(
        outcome.err.find("\nUsage:\n  lanscry dump [flags] <database> <collection> [fields]\n"),
        std::string::npos)
        << outcome.err;
    EXPECT_TRUE(finds_.empty());
  }
}

TEST_F(CommandTest, ListTree) {
  device_.databases = {{"big", 83886080}, {"empty", 5000000}, {"tiny", 999999}};
  device_.collectionNames["big"] = {"zeta", "alpha"};
  device_.collectionNames["tiny"] = {"only"};
  Outcome outcome = Run({"list", "-s", "light"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "── lab@10.9.8.7\n"
            "   ├─ big:83MB\n"
            "   │  ├─ zeta\n"
            "   │  └─ alpha\n"
            "   ├─ empty:5MB\n"
            "   └─ tiny:0MB\n"
            "      └─ only\n");
}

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
  TimeZone zone_{"<+0130>-1:30"};

  // The canonical Extended JSON of the only find, or a failure.
  std::string OnlyFilter() const { return finds_.size() == 1 ? finds_[0].filter : "(no find)"; }
};

TEST_F(ListingTest, ColumnsInTheOrderGivenOrAfterTheDefaults) {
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
    for (const char* number : {"1", "0"}) {
      std::string from = std::string(" : ") + number + " ";
      std::string to = std::string(R"( : { "$numberInt" : ")") + number + "\" } ";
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
    const std::string line = std::string("Error: invalid argument \"") + c.value +
                             "\" for \"--columns\" flag: " + c.message + "\nUsage:\n";
    EXPECT_EQ(outcome.err.substr(0, line.size()), line);
    EXPECT_TRUE(finds_.empty()) << c.value;
  }
}

TEST_F(ListingTest, TimesAndDurationsForPeopleStoredForScripts) {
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
    EXPECT_EQ(outcome.out, c.out) << (c.flags.empty() ? "table" : c.flags.back());
  }
}

TEST_F(ListingTest, OnlyTheTimesOfEachCollectionAndNeverInDump) {
  const db::Document record = {{"fixed_ip", "10.0.0.1"},    {"first_seen", 0},
                               {"last_seen", 1797547792},   {"assoc_time", 60},
                               {"latest_assoc_time", 3600}, {"uptime", 273120}};
  device_.collections[{"ace", "user"}] = {record};
  Outcome clients = Run({"clients", "-r", "csv", "--columns",
                         "first_seen,last_seen,assoc_time,latest_assoc_time,uptime"});
  EXPECT_EQ(clients.out,
            "first_seen,last_seen,assoc_time,latest_assoc_time,uptime\n"
            "1970-01-01T01:30:00+01:30,2026-12-18T00:19:52+01:30,1970-01-01T01:31:00+01:30,"
            "1970-01-01T02:30:00+01:30,273120\n");
  Outcome dump = Run({"dump", "-t", "-r", "csv", "ace", "user", "last_seen", "uptime"});
  EXPECT_EQ(dump.out, "last_seen,uptime\n1.797547792e+09,273120\n");
}

// The cutoff is this machine's clock less the duration, read while the
// command runs; the device compares it with last_seen.
TEST_F(ListingTest, SeenWithinFiltersOnTheDevice) {
  struct Case {
    std::vector<std::string> args;
    std::int64_t within;
    std::string before;  // the filter up to the cutoff
    std::string after;
  };
  const std::string seen = R"({ "last_seen" : { "$gte" : { "$numberLong" : ")";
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
    const std::int64_t start = std::time(nullptr);
    Outcome outcome = Run(c.args);
    const std::int64_t end = std::time(nullptr);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string filter = OnlyFilter();
    ASSERT_TRUE(filter.starts_with(c.before) && filter.ends_with(c.after)) << filter;
    const std::string number =
        filter.substr(c.before.size(), filter.size() - c.before.size() - c.after.size());
    const std::int64_t cutoff = std::stoll(number);
    EXPECT_GE(cutoff, start - c.within) << filter;
    EXPECT_LE(cutoff, end - c.within) << filter;
  }
}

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

}  // namespace
}  // namespace cmd
