#include "cli/resolve.h"

#include <gtest/gtest.h>

#include "cli/builtin_commands.h"

namespace cli {
namespace {

Handler Ok() {
  return [](Command&, const Args&) { return Status::Ok(); };
}

// app with persistent --address/-a (text) and --debug (bool); runnable
// children clients (-f bool, -o text) and ping; a hidden runnable docs;
// generate-fig-spec with aliases; and the layer's own help and completion.
struct Tree {
  Command root{"app", "root"};
  Tree() {
    root.AddFlag("address", "a", OwnStringValue("x"), "address", true);
    root.AddFlag("debug", "", BoolValue(nullptr), "debug", true);
    auto clients = std::make_unique<Command>("clients", "clients");
    clients->AddFlag("fixed", "f", BoolValue(nullptr), "fixed");
    clients->AddFlag("output", "o", OwnStringValue(""), "output");
    clients->run = Ok();
    root.AddChild(std::move(clients));
    auto ping = std::make_unique<Command>("ping", "ping");
    ping->run = Ok();
    root.AddChild(std::move(ping));
    auto docs = std::make_unique<Command>("docs", "docs");
    docs->hidden = true;
    docs->run = Ok();
    root.AddChild(std::move(docs));
    auto fig = std::make_unique<Command>("generate-fig-spec", "fig");
    fig->aliases = {"generateFigSpec", "genFigSpec"};
    fig->run = Ok();
    root.AddChild(std::move(fig));
    AttachHelpCommand(root);
    AttachCompletionCommand(root);
  }
};

struct ResolveCase {
  Args args;
  std::string path;  // command path reached
  Args rest;         // arguments left for it
};

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, FindsCommand) {
  Tree tree;
  Resolution r = Resolve(tree.root, GetParam().args);
  ASSERT_TRUE(r.error.ok()) << r.error.message();
  EXPECT_EQ(r.command->CommandPath(), GetParam().path);
  EXPECT_EQ(r.args, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTest,
    testing::Values(
        ResolveCase{{}, "app", {}}, ResolveCase{{"--debug"}, "app", {"--debug"}},
        ResolveCase{{"clients"}, "app clients", {}},
        ResolveCase{{"-a", "10.0.0.1", "clients"}, "app clients", {"-a", "10.0.0.1"}},
        ResolveCase{{"--debug", "clients", "-f"}, "app clients", {"--debug", "-f"}},
        // -v and -h are unknown at this point and take "clients" as a value.
        ResolveCase{{"-v", "clients"}, "app", {"-v", "clients"}},
        ResolveCase{{"-h", "clients"}, "app", {"-h", "clients"}},
        // ... but never another flag, whose value would then be
        // taken for a command name and shown in the error.
        ResolveCase{{"-h", "-a", "secret"}, "app", {"-h", "-a", "secret"}},
        ResolveCase{{"-f", "-a", "secret", "clients"}, "app clients", {"-f", "-a", "secret"}},
        ResolveCase{{"--bogus", "--debug", "ping"}, "app ping", {"--bogus", "--debug"}},
        ResolveCase{{"--address", "ping", "clients"}, "app clients", {"--address", "ping"}},
        ResolveCase{{"--address=ping", "clients"}, "app clients", {"--address=ping"}},
        ResolveCase{{"ping", "extra", "words"}, "app ping", {"extra", "words"}},
        ResolveCase{{"docs"}, "app docs", {}},
        ResolveCase{{"genFigSpec"}, "app generate-fig-spec", {}},
        ResolveCase{{"completion", "bash", "extra"}, "app completion bash", {"extra"}},
        ResolveCase{{"--", "clients"}, "app", {"--", "clients"}},
        ResolveCase{{"clients", "clients"}, "app clients", {"clients"}}));

TEST(Resolve, RecordsTheNameCalledBy) {
  Tree tree;
  Resolution r = Resolve(tree.root, {"generateFigSpec"});
  EXPECT_EQ(r.command->calledAs, "generateFigSpec");
}

TEST(Resolve, UnknownWordAtRootFailsWithSuggestions) {
  Tree tree;
  Resolution r = Resolve(tree.root, {"--debug", "Ping"});
  EXPECT_EQ(r.command, &tree.root);
  EXPECT_EQ(r.error.message(),
            "unknown command \"Ping\" for \"app\"\n\nDid you mean this?\n\tping\n");
}

TEST(Resolve, NamesAreMatchedExactly) {
  Tree tree;
  EXPECT_FALSE(Resolve(tree.root, {"pin"}).error.ok());
  EXPECT_FALSE(Resolve(tree.root, {"CLIENTS"}).error.ok());
}

TEST(Suggestions, TakeCloseNamesAndPrefixesButNeverHiddenOrHelp) {
  Tree tree;
  EXPECT_EQ(SuggestionBlock(tree.root, "c"), "\n\nDid you mean this?\n\tclients\n\tcompletion\n");
  EXPECT_EQ(SuggestionBlock(tree.root, "doc"), "");
  EXPECT_EQ(SuggestionBlock(tree.root, "hel"), "");
  EXPECT_EQ(SuggestionBlock(tree.root, "xyz"), "");
  EXPECT_EQ(SuggestionBlock(tree.root, "GEN"), "\n\nDid you mean this?\n\tgenerate-fig-spec\n");
}

TEST(Levenshtein, CountsEdits) {
  EXPECT_EQ(LevenshteinDistance("", ""), 0u);
  EXPECT_EQ(LevenshteinDistance("pnig", "ping"), 2u);
  EXPECT_EQ(LevenshteinDistance("dum", "dump"), 1u);
  EXPECT_EQ(LevenshteinDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(LevenshteinDistance("", "abc"), 3u);
}

}  // namespace
}  // namespace cli
