#include "cli/complete_request.h"

#include <gtest/gtest.h>

#include <ostream>

#include "cli/builtin_commands.h"

namespace cli {
namespace {

Handler Ok() {
  return [](Command&, const Args&) { return Status::Ok(); };
}

// app with persistent --address/-a (text) and --debug (bool); show with
// --fast/-f (bool), --output/-o (text), --render/-r and --look/-l (values
// with meanings); tree with a --look/-l of other values.
struct CompletionTree {
  Command root{"app", "root"};
  CompletionTree() {
    root.AddFlag("address", "a", OwnStringValue(""), "address", true);
    root.AddFlag("debug", "", BoolValue(nullptr), "debug", true);
    auto show = std::make_unique<Command>("show", "show");
    show->AddFlag("fast", "f", BoolValue(nullptr), "fast");
    show->AddFlag("output", "o", OwnStringValue(""), "output");
    show->AddFlag("render", "r", OwnStringValue("table"), "render").values = {
        {{"table"}, "a table"},
        {{"csv"}, "comma-separated values"},
        {{"md", "markdown"}, "a Markdown table"},
    };
    show->AddFlag("look", "l", OwnStringValue("plain"), "look").values = {
        {{"plain"}, "no frame"},
        {{"boxed"}, "a frame"},
    };
    show->run = Ok();
    root.AddChild(std::move(show));
    auto tree = std::make_unique<Command>("tree", "tree");
    tree->AddFlag("look", "l", OwnStringValue("dots"), "look").values = {
        {{"dots"}, "a dot before each item"},
        {{"lines"}, "lines from each item to the next"},
    };
    tree->run = Ok();
    root.AddChild(std::move(tree));
    AttachHelpCommand(root);
    AttachCompletionCommand(root);
  }
};

struct ValueCase {
  Args words;  // the last one is being completed
  std::vector<std::string> candidates;
  unsigned directive;
  std::string error;
};

// A failed case names its words.
void PrintTo(const ValueCase& c, std::ostream* os) {
  for (const std::string& word : c.words) *os << "[" << word << "]";
}

const std::vector<std::string> kRenderValues = {
    "table\ta table",
    "csv\tcomma-separated values",
    "md\ta Markdown table",
    "markdown\ta Markdown table",
};

class FlagValueCompletion : public testing::TestWithParam<ValueCase> {};

TEST_P(FlagValueCompletion, OffersTheValuesOfTheFlagThatWaits) {
  CompletionTree tree;
  const ValueCase& c = GetParam();
  CompletionAnswer answer = Complete(tree.root, c.words);
  EXPECT_EQ(answer.completions.candidates, c.candidates);
  EXPECT_EQ(answer.completions.directive, c.directive);
  EXPECT_EQ(answer.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlagValueCompletion,
    testing::Values(
        // Every value, each of its names with its meaning, in the order the
        // flag lists them; never file names instead.
        ValueCase{{"show", "--render", ""}, kRenderValues, kDirectiveNoFileComp, ""},
        ValueCase{{"show", "-r", ""}, kRenderValues, kDirectiveNoFileComp, ""},
        ValueCase{
            {"show", "--debug", "-a", "x", "-r", ""}, kRenderValues, kDirectiveNoFileComp, ""},
        // A value typed in part, after "=", and both.
        ValueCase{{"show", "-r", "m"},
                  {"md\ta Markdown table", "markdown\ta Markdown table"},
                  kDirectiveNoFileComp,
                  ""},
        ValueCase{{"show", "--render="}, kRenderValues, kDirectiveNoFileComp, ""},
        ValueCase{
            {"show", "--render=c"}, {"csv\tcomma-separated values"}, kDirectiveNoFileComp, ""},
        ValueCase{{"show", "-r=t"}, {"table\ta table"}, kDirectiveNoFileComp, ""},
        // Nothing matches: still no file names.
        ValueCase{{"show", "-r", "x"}, {}, kDirectiveNoFileComp, ""},
        ValueCase{{"show", "-r", "CSV"}, {}, kDirectiveNoFileComp, ""},
        // Each command's own values for a flag of the same name.
        ValueCase{
            {"show", "-l", ""}, {"plain\tno frame", "boxed\ta frame"}, kDirectiveNoFileComp, ""},
        ValueCase{{"tree", "--look", ""},
                  {"dots\ta dot before each item", "lines\tlines from each item to the next"},
                  kDirectiveNoFileComp,
                  ""},
        ValueCase{
            {"show", "-r", "csv", "--look", "b"}, {"boxed\ta frame"}, kDirectiveNoFileComp, ""},
        // A group of shorthands: the last letter waits for the word when
        // those before it take no value.
        ValueCase{{"show", "-fr", ""}, kRenderValues, kDirectiveNoFileComp, ""},
        ValueCase{{"show", "-ffl", "p"}, {"plain\tno frame"}, kDirectiveNoFileComp, ""},
        ValueCase{{"show", "-fr=c"}, {"csv\tcomma-separated values"}, kDirectiveNoFileComp, ""},
        // ... but a letter that takes a value takes the rest of the group,
        // and the word stands alone (show has no children: file names).
        ValueCase{{"show", "-rf", ""}, {}, kDirectiveDefault, ""},
        ValueCase{{"show", "-rcsv", ""}, {}, kDirectiveDefault, ""},
        ValueCase{{"show", "-lboxed", "-rcsv", ""}, {}, kDirectiveDefault, ""},
        // A flag that takes no value leaves the word alone too.
        ValueCase{{"show", "--fast", ""}, {}, kDirectiveDefault, ""},
        ValueCase{{"show", "-f", ""}, {}, kDirectiveDefault, ""},
        // A value of free text may be a file name.
        ValueCase{{"show", "-o", ""}, {}, kDirectiveDefault, ""},
        ValueCase{{"show", "--output=r"}, {}, kDirectiveDefault, ""},
        ValueCase{{"show", "-a", ""}, {}, kDirectiveDefault, ""},
        // A letter the command does not know, alone or in a group.
        ValueCase{{"show", "-x", ""},
                  {},
                  kDirectiveDefault,
                  "Subcommand 'show' does not support flag 'x'"},
        ValueCase{{"show", "-fx", ""},
                  {},
                  kDirectiveDefault,
                  "Subcommand 'show' does not support flag 'x'"},
        ValueCase{{"show", "--nope", ""},
                  {},
                  kDirectiveDefault,
                  "Subcommand 'show' does not support flag 'nope'"}));

}  // namespace
}  // namespace cli
