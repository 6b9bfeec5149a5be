// The manual as the commands carry it: every enumerated flag lists each
// value it reads, by the names it reads, each with a meaning.
#include "cmd/manual.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/text.h"
#include "cmd/commands.h"
#include "db/extended_json.h"
#include "render/selectors.h"

namespace cmd {
namespace {

using NameTable = std::vector<std::vector<std::string>>;

struct EnumeratedFlag {
  const char* command;
  const char* flag;
  const NameTable& names;  // what the flag reads
};

TEST(Manual, EveryEnumeratedFlagListsEachValueWithAMeaning) {
  Program program;
  auto root = NewRootCommand(program);
  const EnumeratedFlag flags[] = {
      {"clients", "render", render::RenderModeNames()},
      {"clients", "style", render::TableStyleNames()},
      {"devices", "render", render::RenderModeNames()},
      {"devices", "style", render::TableStyleNames()},
      {"dump", "render", render::RenderModeNames()},
      {"dump", "style", render::TableStyleNames()},
      {"dump", "ejson", db::ExtendedJsonModeNames()},
      {"list", "style", render::ListStyleNames()},
  };
  for (const EnumeratedFlag& expected : flags) {
    SCOPED_TRACE(std::string(expected.command) + " --" + expected.flag);
    cli::Command* command = root->FindChild(expected.command);
    ASSERT_NE(command, nullptr);
    cli::Flag* flag = command->FindFlag(expected.flag);
    ASSERT_NE(flag, nullptr);
    NameTable listed;
    for (const cli::Definition& value : flag->values) {
      listed.push_back(value.names);
      EXPECT_NE(cli::Trim(value.meaning), "") << value.names.front();
    }
    EXPECT_EQ(listed, expected.names);
  }
}

}  // namespace
}  // namespace cmd
