// The data commands run whole (command line, handler, output) against the
// in-memory FakeDatabase: filters sent, order, output forms and failures.
#include "cmd/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/temp_files.h"
#include "cli/console.h"
#include "cli/execute.h"
#include "client_filters.h"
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

}  // namespace
}  // namespace cmd
