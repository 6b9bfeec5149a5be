/*
 * Runs small command trees through Execute and checks the exit status along with the text a
 * CapturingConsole collected. The arguments pick a child command, the root's persistentPreRun goes
 * first if set, and then the child's run is called. The Status that comes back decides both the
 * error text and the exit status.
 */
#include "cli/execute.h"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

// How a failure is reported: the error line, the usage only after a
// command-line mistake, and the failure's own exit status.
struct FailureCase {
  const char* name;
  // A plain function pointer, so the rows can use only lambdas that capture nothing.
  Status (*make)();
  std::string err;
  int status;
};

// Compared byte for byte, with the blank line at the end. The help flag is listed although these
// tests add no flags.
const char kUsage[] =
    "Usage:\n"
    "  app run [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for run\n"
    "\n";

class ExecuteFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ExecuteFailure, ReportsByKind) {
  const FailureCase& c = GetParam();
  Command root("app", "root");
  auto run = std::make_unique<Command>("run", "run");
  run->run = [&c](Command&, const Args&) { return c.make(); };
  root.AddChild(std::move(run));
  CapturingConsole console;
  EXPECT_EQ(Execute(root, {"run"}, console), c.status);
  EXPECT_EQ(console.out, "");
  EXPECT_EQ(console.err, c.err);
}

// Only the usage row expects kUsage after its error line. Unreachable exits with 255 and the
// others with 1; Reported prints nothing but still fails.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExecuteFailure,
    testing::Values(FailureCase{"runtime", [] { return Status::Error("disk full"); },
                                "Error: disk full\n", 1},
                    FailureCase{"usage", [] { return Status::UsageError("needs two"); },
                                std::string("Error: needs two\n") + kUsage, 1},
                    FailureCase{"unreachable", [] { return Status::Unreachable("ssh: refused"); },
                                "Error: ssh: refused\n", 255},
                    FailureCase{"reported", [] { return Status::Reported(); }, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Execute, PreRunFailureStopsTheCommand) {
  Command root("app", "root");
  bool ran = false;
  // Set on the root, yet it runs for the child too, and its failure gets the same report and
  // status as one from run.
  root.persistentPreRun = [](Command&, const Args&) { return Status::Unreachable("no route"); };
  auto run = std::make_unique<Command>("run", "run");
  run->run = [&ran](Command&, const Args&) {
    ran = true;
    return Status::Ok();
  };
  root.AddChild(std::move(run));
  CapturingConsole console;
  EXPECT_EQ(Execute(root, {"run"}, console), 255);
  EXPECT_FALSE(ran);
  EXPECT_EQ(console.err, "Error: no route\n");
}

TEST(Execute, FlagMistakeShowsUsage) {
  Command root("app", "root");
  auto run = std::make_unique<Command>("run", "run");
  // Succeeds if called, so the status of 1 below can only come from the unknown flag.
  run->run = [](Command&, const Args&) { return Status::Ok(); };
  root.AddChild(std::move(run));
  CapturingConsole console;
  EXPECT_EQ(Execute(root, {"run", "--nope"}, console), 1);
  EXPECT_EQ(console.err, std::string("Error: unknown flag: --nope\n") + kUsage);
}

}  // namespace
}  // namespace cli
