// Mistakes on the program's own command line, against its real command tree
// and flags: the error line, and which command's usage follows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/execute.h"
#include "cmd/commands.h"
#include "fake_database.h"

namespace cmd {
namespace {

struct ProgramOutcome {
  int status;
  std::string err;
  bool asked;  // whether the database was asked anything
};

// Runs the real command tree once against an empty fake database. Program, fake and console are
// new for each call, so no flag value or recorded find passes from one case to the next. args is
// taken by value because the address flag is put in front of it.
ProgramOutcome RunProgram(std::vector<std::string> args) {
  Program program;
  auto fake = std::make_unique<FakeDatabase>();
  // Taken before the move, since fake is null afterwards. It stays usable to the end of the
  // function because program, which then owns the database, outlives the last read.
  FakeDatabase* seen = fake.get();
  program.mongoClient = std::move(fake);
  auto root = NewRootCommand(program);
  cli::CapturingConsole console;
  // Never the default address, although nothing should be dialled.
  args.insert(args.begin(), {"-a", "lab@10.9.8.7"});
  int status = cli::Execute(*root, args, console);
  return {status, console.err, !seen->finds.empty()};
}

// Endings of the messages for a refused name. A slash joins two spellings of one choice, as in
// 'md'/'markdown'. Table and list styles are separate sets: 'round' is a spelling for tables only,
// which the case with list --style=round relies on.
const char kRenderModes[] = "must be 'csv', 'html', 'json', 'jsonl', 'md'/'markdown', 'table'";
const char kTableStyles[] =
    "must be 'bold', 'color'/'color-bright', 'color-dark', 'default', 'double', 'light', "
    "'round'/'rounded'";
const char kListStyles[] =
    "must be 'bold', 'circle', 'default', 'double', 'flower', 'light', 'md'/'markdown', "
    "'rounded', 'square', 'star', 'triangle'";

// The refused value appears twice, as the argument and as the text being parsed: for "2" and
// "--debug" the result is invalid argument "2" for "--debug" flag: ParseBool: parsing "2": invalid
// syntax.
std::string BadBool(const std::string& value, const std::string& flag) {
  return "invalid argument \"" + value + "\" for \"" + flag + "\" flag: ParseBool: parsing \"" +
         value + "\": invalid syntax";
}

std::string BadName(const std::string& value, const std::string& choices) {
  return "invalid argument \"" + value + "\" for \"-s, --style\" flag: " + choices;
}

// message goes without the leading "Error: ", and useLine keeps its two leading spaces but not its
// line end, because the test adds the rest when it joins them.
struct MistakeCase {
  std::vector<std::string> args;
  std::string message;
  std::string useLine;  // the first line of the usage that follows
};

class FlagMistake : public testing::TestWithParam<MistakeCase> {};

TEST_P(FlagMistake, ErrorLineThenUsage) {
  const MistakeCase& c = GetParam();
  ProgramOutcome outcome = RunProgram(c.args);
  EXPECT_EQ(outcome.status, 1);
  // The error text is compared up to the first usage line, so the flag list after it is not pinned
  // down. If the text is shorter, substr returns what there is and the comparison fails instead of
  // throwing.
  const std::string start = "Error: " + c.message + "\nUsage:\n" + c.useLine + "\n";
  EXPECT_EQ(outcome.err.substr(0, start.size()), start);
  EXPECT_FALSE(outcome.asked);
}

// Values that are present but refused. --style= gives an empty value, which is a bad name and not
// a missing argument. In -fd=maybe, f is a switch of its own and the text after = belongs to d, so
// the message names -d, --dynamic.
INSTANTIATE_TEST_SUITE_P(
    Values, FlagMistake,
    testing::Values(
        MistakeCase{
            {"clients", "--render=nope"},
            std::string("invalid argument \"nope\" for \"-r, --render\" flag: ") + kRenderModes,
            "  lanscry clients [flags]"},
        MistakeCase{{"devices", "-s", "Roundish"},
                    BadName("Roundish", kTableStyles),
                    "  lanscry devices [flags]"},
        MistakeCase{{"dump", "--style=", "ace", "user"},
                    BadName("", kTableStyles),
                    "  lanscry dump [flags] <database> <collection> [fields]"},
        // A name of another enumeration is refused.
        MistakeCase{
            {"list", "--style=round"}, BadName("round", kListStyles), "  lanscry list [flags]"},
        MistakeCase{{"clients", "-fd=maybe"},
                    BadBool("maybe", "-d, --dynamic"),
                    "  lanscry clients [flags]"},
        MistakeCase{{"ping", "--debug=2"}, BadBool("2", "--debug"), "  lanscry ping [flags]"},
        MistakeCase{{"generate-fig-spec", "--include-hidden=yes"},
                    BadBool("yes", "--include-hidden"),
                    "  lanscry generate-fig-spec [flags]"},
        MistakeCase{{"completion", "bash", "--no-descriptions=nah"},
                    BadBool("nah", "--no-descriptions"),
                    "  lanscry completion bash"}));

// Positions in the messages below count from 1. In {"a": 1}} the second closing brace is character
// 9. In name,,mac the empty name is noticed at the second comma, character 6; in name, it is
// character 6 too, one past the end. 18446744073709551616 is one more than the largest unsigned
// 64-bit number, so it is well formed but out of range.
const char kDumpUse[] = "  lanscry dump [flags] <database> <collection> [fields]";

// value as the message shows it: quoted marks escaped.
std::string BadValue(const std::string& value, const std::string& flag,
                     const std::string& message) {
  // Puts value in unchanged, so a case whose value holds quotation marks passes it here with the
  // backslashes already there, while its args carry the plain text.
  return "invalid argument \"" + value + "\" for \"" + flag + "\" flag: " + message;
}

// Mistyped query values are command-line errors, told with where the text
// went wrong, before anything is asked.
INSTANTIATE_TEST_SUITE_P(
    Query, FlagMistake,
    testing::Values(
        MistakeCase{{"dump", "lab", "things", "--filter", "{a: 1}"},
                    BadValue("{a: 1}", "--filter",
                             "not valid JSON at character 2: syntax error while parsing object "
                             "key - invalid literal; last read: '{a'; expected string literal"),
                    kDumpUse},
        MistakeCase{{"dump", "--filter={\"a\": 1}}", "lab", "things"},
                    BadValue(R"({\"a\": 1}})", "--filter",
                             "not valid JSON at character 9: syntax error while parsing value - "
                             "unexpected '}'; expected end of input"),
                    kDumpUse},
        MistakeCase{
            {"dump", "lab", "things", "--sort", "[1]"},
            BadValue("[1]", "--sort", "expected a JSON object at character 1, found an array"),
            kDumpUse},
        MistakeCase{{"dump", "lab", "things", "--filter", "{\"_id\": {\"$oid\": \"12\"}}"},
                    BadValue(R"({\"_id\": {\"$oid\": \"12\"}})", "--filter",
                             "invalid Extended JSON: Invalid input string \"12\", looking for OID"),
                    kDumpUse},
        MistakeCase{{"dump", "lab", "things", "--limit", "-1"},
                    BadValue("-1", "--limit", "must be a non-negative integer"),
                    kDumpUse},
        MistakeCase{{"dump", "lab", "things", "--skip", "1.5"},
                    BadValue("1.5", "--skip", "must be a non-negative integer"),
                    kDumpUse},
        MistakeCase{{"dump", "lab", "things", "--skip="},
                    BadValue("", "--skip", "must be a non-negative integer"),
                    kDumpUse},
        MistakeCase{{"dump", "lab", "things", "--limit", "18446744073709551616"},
                    BadValue("18446744073709551616", "--limit", "value out of range"),
                    kDumpUse},
        MistakeCase{{"dump", "lab", "things", "--fields", "name,,mac"},
                    BadValue("name,,mac", "--fields", "empty field name at character 6"),
                    kDumpUse},
        MistakeCase{{"dump", "lab", "things", "--fields", "name,"},
                    BadValue("name,", "--fields", "empty field name at character 6"),
                    kDumpUse},
        MistakeCase{{"dump", "--lines", "-t", "lab", "things", "name"},
                    "--lines is for JSON documents; table rows as JSON Lines: --render jsonl",
                    kDumpUse},
        MistakeCase{{"dump", "lab", "things", "--ejson", "strict"},
                    BadValue("strict", "--ejson", "must be 'canonical', 'relaxed'"),
                    kDumpUse},
        MistakeCase{{"dump", "--ejson=relaxed", "-t", "lab", "things", "name"},
                    "--ejson is for JSON documents, not tables",
                    kDumpUse},
        MistakeCase{{"dump", "--fields", "mac", "-t", "lab", "things", "name"},
                    "--fields is for JSON documents; a table's fields are its columns",
                    kDumpUse}));

// A flag that takes a value stands last on the line. In a cluster such as -to, t is a switch and o
// finds nothing after it; the message quotes the whole cluster for short flags, but just the flag
// for --output.
INSTANTIATE_TEST_SUITE_P(
    Missing, FlagMistake,
    testing::Values(
        MistakeCase{
            {"clients", "-o"}, "flag needs an argument: 'o' in -o", "  lanscry clients [flags]"},
        MistakeCase{{"dump", "ace", "user", "-to"},
                    "flag needs an argument: 'o' in -to",
                    "  lanscry dump [flags] <database> <collection> [fields]"},
        MistakeCase{{"devices", "--output"},
                    "flag needs an argument: --output",
                    "  lanscry devices [flags]"},
        MistakeCase{
            {"clients", "-fa"}, "flag needs an argument: 'a' in -fa", "  lanscry clients [flags]"},
        MistakeCase{
            {"ping", "-p"}, "flag needs an argument: 'p' in -p", "  lanscry ping [flags]"}));

// The usage shown is that of the command reached when the flag was read. With -f before clients
// that is still the root, hence its usage; -a, which RunProgram puts in the same place, is
// accepted there.
INSTANTIATE_TEST_SUITE_P(
    Unknown, FlagMistake,
    testing::Values(
        MistakeCase{{"clients", "-fxd"},
                    "unknown shorthand flag: 'x' in -fxd",
                    "  lanscry clients [flags]"},
        // Flags of other commands are unknown here.
        MistakeCase{
            {"clients", "-t"}, "unknown shorthand flag: 't' in -t", "  lanscry clients [flags]"},
        MistakeCase{
            {"list", "-r", "csv"}, "unknown shorthand flag: 'r' in -r", "  lanscry list [flags]"},
        MistakeCase{
            {"clients", "--version"}, "unknown flag: --version", "  lanscry clients [flags]"},
        // A local flag before its command's name belongs to the root.
        MistakeCase{
            {"-f", "clients"}, "unknown shorthand flag: 'f' in -f", "  lanscry [command]"}));

struct UnknownCommandCase {
  std::string word;
  std::string suggestions;  // the names offered, each after a tab
};

class UnknownCommand : public testing::TestWithParam<UnknownCommandCase> {};

TEST_P(UnknownCommand, SuggestsCloseNames) {
  const UnknownCommandCase& c = GetParam();
  ProgramOutcome outcome = RunProgram({c.word});
  EXPECT_EQ(outcome.status, 1);
  std::string block;
  // suggestions already ends in a line break, so with the one before "Run" a blank line follows
  // the names. Without suggestions the whole block goes, and "Run" comes directly under the error
  // line.
  if (!c.suggestions.empty()) block = "\n\nDid you mean this?\n" + c.suggestions;
  EXPECT_EQ(outcome.err, "Error: unknown command \"" + c.word + "\" for \"lanscry\"" + block +
                             "\nRun 'lanscry --help' for usage.\n");
}

// Names are offered for a small edit distance or for starting with the word. pnig is two replaced
// letters away from ping; c is far from completion by distance and gets it as a prefix.
INSTANTIATE_TEST_SUITE_P(
    Words, UnknownCommand,
    testing::Values(UnknownCommandCase{"pnig", "\tping\n"}, UnknownCommandCase{"Ping", "\tping\n"},
                    UnknownCommandCase{"xyz", ""}, UnknownCommandCase{"lis", "\tlist\n"},
                    UnknownCommandCase{"c", "\tclients\n\tcompletion\n\tconnect\n"},
                    // docs is hidden, help never offered.
                    UnknownCommandCase{"d", "\tdevices\n\tdisconnect\n\tdump\n"},
                    UnknownCommandCase{"hepl", ""},
                    // Distance 2 and 1, shown in name order.
                    UnknownCommandCase{"ling", "\tlist\n\tping\n"},
                    // Distance 3 from dump, and no name starts with it.
                    UnknownCommandCase{"doc", ""}));

}  // namespace
}  // namespace cmd
