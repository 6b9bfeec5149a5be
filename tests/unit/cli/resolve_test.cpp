#include "cli/resolve.h"

#include <gtest/gtest.h>

#include "cli/builtin_commands.h"

namespace cli {
namespace {

Handler Ok() {
  return [](Command&, const Args&) { return Status::Ok(); };
}

// app with persistent --address/-a (text) and --debug (bool); runnable
// children clients (-f bool, -o text), devices, dump, list and ping; a hidden
// runnable docs; generate-fig-spec with aliases; and the layer's own help and
// completion.
struct ResolveTree {
  Command root{"app", "root"};
  ResolveTree() {
    for (const char* name : {"devices", "dump", "list"}) {
      auto command = std::make_unique<Command>(name, name);
      command->run = Ok();
      root.AddChild(std::move(command));
    }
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
  ResolveTree tree;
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
  ResolveTree tree;
  Resolution r = Resolve(tree.root, {"generateFigSpec"});
  EXPECT_EQ(r.command->calledAs, "generateFigSpec");
}

TEST(Resolve, UnknownWordAtRootFailsWithSuggestions) {
  ResolveTree tree;
  Resolution r = Resolve(tree.root, {"--debug", "Ping"});
  EXPECT_EQ(r.command, &tree.root);
  EXPECT_EQ(r.error.message(),
            "unknown command \"Ping\" for \"app\"\n\nDid you mean this?\n\tping\n");
}

TEST(Resolve, NamesAreMatchedExactly) {
  ResolveTree tree;
  EXPECT_FALSE(Resolve(tree.root, {"pin"}).error.ok());
  EXPECT_FALSE(Resolve(tree.root, {"CLIENTS"}).error.ok());
}

TEST(Suggestions, TakeCloseNamesAndPrefixesButNeverHiddenOrHelp) {
  ResolveTree tree;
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
  EXPECT_EQ(LevenshteinDistance("abc", ""), 3u);
  EXPECT_EQ(LevenshteinDistance("ping", "ping"), 0u);
  // A swap of two letters is two edits, not one.
  EXPECT_EQ(LevenshteinDistance("ab", "ba"), 2u);
  // Bytes, not code points: U+00EF is two bytes.
  EXPECT_EQ(LevenshteinDistance("p\xc3\xafng", "ping"), 2u);
}

struct SuggestionCase {
  const char* word;
  std::vector<std::string> suggested;  // in the order shown
};

class SuggestionTable : public testing::TestWithParam<SuggestionCase> {};

TEST_P(SuggestionTable, DistanceTwoOrPrefix) {
  ResolveTree tree;
  std::string block;
  for (const std::string& name : GetParam().suggested) block += "\t" + name + "\n";
  if (!block.empty()) block = "\n\nDid you mean this?\n" + block;
  EXPECT_EQ(SuggestionBlock(tree.root, GetParam().word), block);
}

// Distances are to the available names: clients, completion, devices, dump,
// generate-fig-spec, list and ping.
INSTANTIATE_TEST_SUITE_P(
    Words, SuggestionTable,
    testing::Values(
        // At the distance limit and one past it.
        SuggestionCase{"pong", {"ping"}}, SuggestionCase{"xxng", {"ping"}},
        SuggestionCase{"xxxg", {}}, SuggestionCase{"pingxx", {"ping"}},
        SuggestionCase{"pingxxx", {}}, SuggestionCase{"clientsxx", {"clients"}},
        SuggestionCase{"clientsxxx", {}},
        SuggestionCase{"generate-fig-spex", {"generate-fig-spec"}},
        SuggestionCase{"generate-fig-spexxx", {}}, SuggestionCase{"devcies", {"devices"}},
        // A name that starts with the word, however far it is.
        SuggestionCase{"p", {"ping"}}, SuggestionCase{"gene", {"generate-fig-spec"}},
        SuggestionCase{"lis", {"list"}}, SuggestionCase{"dum", {"dump"}},
        // Only that way round, and only at the start.
        SuggestionCase{"fig", {"ping"}}, SuggestionCase{"spec", {}},
        // Several, in name order, whatever their distances.
        SuggestionCase{"ling", {"list", "ping"}}, SuggestionCase{"c", {"clients", "completion"}},
        SuggestionCase{"d", {"devices", "dump"}},
        // Case does not count, for distances and prefixes alike.
        SuggestionCase{"PXNG", {"ping"}}, SuggestionCase{"PI", {"ping"}},
        // Each byte of a multi-byte letter is one edit.
        SuggestionCase{"p\xc3\xafng", {"ping"}}, SuggestionCase{"p\xc3\xafn\xc4\x9f", {}},
        // Never the help command or a hidden one, however close.
        SuggestionCase{"hepl", {}}, SuggestionCase{"h", {}}, SuggestionCase{"doc", {}},
        // Names only: a word close to an alias alone is not suggested.
        SuggestionCase{"genfigspex", {}}));

struct UnknownCase {
  Args args;
  std::string message;
};

class UnknownCommandTest : public testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownCommandTest, WholeMessage) {
  ResolveTree tree;
  Resolution r = Resolve(tree.root, GetParam().args);
  EXPECT_EQ(r.command, &tree.root);
  EXPECT_EQ(r.error.message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Words, UnknownCommandTest,
    testing::Values(
        UnknownCase{{"pnig"},
                    "unknown command \"pnig\" for \"app\"\n\nDid you mean this?\n\tping\n"},
        UnknownCase{{"xyz"}, "unknown command \"xyz\" for \"app\""},
        UnknownCase{{"d", "ping"},
                    "unknown command \"d\" for \"app\"\n\nDid you mean this?\n\tdevices\n\tdump\n"},
        UnknownCase{{"--debug", "say \"hi\"\t"},
                    "unknown command \"say \\\"hi\\\"\\t\" for \"app\""}));

}  // namespace
}  // namespace cli
