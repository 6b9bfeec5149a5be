/*
 * Checks how a Registry picks the value of a key: a changed flag first, then a non-empty
 * environment variable, then the flag's default, and an empty string when the key has none of
 * these. Variables are read through a function given to the constructor, so the tests need not
 * touch the process environment. They count only after AutomaticEnv, and keys match in any letter
 * case.
 */
#include "config/registry.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace config {
namespace {

struct FakeFlag {
  bool changed = false;
  std::string value;
  // Both callables capture this, so the flag must stay alive and in place for as long as the
  // registry may look up its key.
  FlagBinding Binding() {
    return {[this] { return changed; }, [this] { return value; }};
  }
};

struct PrecedenceCase {
  const char* name;
  // This decides, not the content: a flag changed to an empty string still beats the variable,
  // whereas an empty variable counts as absent.
  bool flagChanged;
  std::string flagValue;  // the default unless changed
  std::optional<std::string> env;
  bool envOn;
  std::string want;
  Source wantSource;
};

class RegistryPrecedence : public testing::TestWithParam<PrecedenceCase> {};

TEST_P(RegistryPrecedence, Resolves) {
  const PrecedenceCase& c = GetParam();
  Registry registry("UDM", [&](const std::string& name) -> std::optional<std::string> {
    // Answers to the full name alone, so a registry that dropped the prefix or the underscore
    // would fall back to the default.
    if (name == "UDM_SSH_ADDRESS") return c.env;
    return std::nullopt;
  });
  FakeFlag flag{c.flagChanged, c.flagValue};
  registry.Bind("SSH_ADDRESS", flag.Binding());
  if (c.envOn) registry.AutomaticEnv();
  EXPECT_EQ(registry.GetString("SSH_ADDRESS"), c.want);
  EXPECT_EQ(registry.GetString("ssh_address"), c.want);
  EXPECT_EQ(registry.SourceOf("SSH_ADDRESS"), c.wantSource);
}

const PrecedenceCase kPrecedence[] = {
    {"flag_beats_env", true, "10.0.0.1", "10.0.0.2", true, "10.0.0.1", Source::kFlag},
    {"empty_flag_beats_env", true, "", "10.0.0.2", true, "", Source::kFlag},
    {"env_beats_default", false, "192.168.1.1", "10.0.0.2", true, "10.0.0.2", Source::kEnvironment},
    {"empty_env_is_absent", false, "192.168.1.1", "", true, "192.168.1.1", Source::kDefault},
    {"unset_env_gives_default", false, "192.168.1.1", std::nullopt, true, "192.168.1.1",
     Source::kDefault},
    {"env_ignored_until_switched_on", false, "192.168.1.1", "10.0.0.2", false, "192.168.1.1",
     Source::kDefault},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegistryPrecedence, testing::ValuesIn(kPrecedence),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Registry, UnboundKeyReadsPrefixedUpperCaseVariable) {
  std::string asked;
  Registry registry("UDM", [&](const std::string& name) -> std::optional<std::string> {
    asked = name;
    return "from-env";
  });
  EXPECT_EQ(registry.GetString("other_Key"), "");
  registry.AutomaticEnv();
  EXPECT_EQ(registry.GetString("other_Key"), "from-env");
  EXPECT_EQ(asked, "UDM_OTHER_KEY");
}

TEST(Registry, UnboundKeyWithoutEnvIsEmpty) {
  Registry registry("UDM", [](const std::string&) { return std::optional<std::string>(); });
  registry.AutomaticEnv();
  EXPECT_EQ(registry.GetString("SSH_PASSWORD"), "");
}

TEST(Registry, FlagReadAtLookupTime) {
  Registry registry("UDM", [](const std::string&) { return std::optional<std::string>(); });
  FakeFlag flag{false, "default"};
  // Bound before the flag changes and in another letter case, so a value copied by Bind would
  // still read "default".
  registry.Bind("Ssh_Password", flag.Binding());
  flag.changed = true;
  flag.value = "given";
  EXPECT_EQ(registry.GetString("SSH_PASSWORD"), "given");
}

}  // namespace
}  // namespace config
