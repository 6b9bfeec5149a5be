/*
 * Checks the roff text that ManPage builds from a command, the file names ManFileName derives, and
 * the files WriteManTree puts on disk. Most page tests compare the whole page, so the order of
 * sections, the escaping and every line break are pinned. Small one-command trees isolate single
 * rules, such as the escaping in the description. The disk tests work in a temporary directory and
 * compare a written file with ManPage's own result.
 */
#include "cli/man_pages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/builtin_commands.h"
#include "manual_tree.h"

namespace cli {
namespace {

// A root with one persistent flag and a version, a command with flags of
// each kind, a long description and examples, and a hidden command.
struct Tree {
  Command root{"tool", "Tool for tests"};
  // Owned by root, so it is valid only as long as the Tree.
  Command* greet = nullptr;
  // The --times flag keeps a pointer to this member, so it must live as long as the flag is used.
  // Its first value is the default the page shows.
  std::string times = "1";

  Tree() {
    root.version = "1.0";
    root.AddFlag("address", "a", OwnStringValue("host-1"), "Address of the host", true);
    // The first word is the command's name; the rest goes only into the synopsis and not into page
    // or file names.
    auto command = std::make_unique<Command>("greet <name> [greeting]", "Greet someone");
    // The tab makes a literal block of its line, and the last line holds a backslash and a hyphen
    // that roff would otherwise interpret.
    command->longDescription =
        "Greets someone by name.\n"
        "It says hello.\n"
        "\n"
        "\ttool greet world\n"
        "\n"
        "Paths like C:\\dir and options like -x stay as typed.\n";
    command->example = "  tool greet world\n  tool greet -l world\n";
    command->run = [](Command&, const Args&) { return Status::Ok(); };
    command->AddFlag("loud", "l", BoolValue(nullptr), "Shout");
    command->AddFlag("times", "", StringValue(&times), "Repeat `n` times");
    command->AddFlag("old", "", BoolValue(nullptr), "Gone").hidden = true;
    // The move leaves command null, so the child is reached from here on through the returned
    // reference.
    greet = &root.AddChild(std::move(command));
    auto secret = std::make_unique<Command>("secret", "Not shown");
    secret->hidden = true;
    secret->run = [](Command&, const Args&) { return Status::Ok(); };
    root.AddChild(std::move(secret));
    // The added help command appears neither in the root page's SEE ALSO nor among the files
    // written below.
    AttachHelpCommand(root);
  }
};

TEST(ManPage, CommandWithFlagsDescriptionAndExamples) {
  Tree tree;
  // The tab-indented line becomes an .nf block, and C:\dir is written with \e, which prints one
  // backslash. A flag that takes a value gets "=" and the value's name, here n from the
  // backquotes. Inherited flags have a section of their own, and the hidden --old is left out.
  EXPECT_EQ(ManPage(*tree.greet),
            ".TH TOOL\\-GREET 1 \"\" \"tool 1.0\" \"User Commands\"\n"
            ".SH NAME\n"
            "tool\\-greet \\- Greet someone\n"
            ".SH SYNOPSIS\n"
            "\\fBtool greet\\fR <name> [greeting] [flags]\n"
            ".SH DESCRIPTION\n"
            "Greets someone by name.\n"
            "It says hello.\n"
            ".PP\n"
            ".RS 4\n"
            ".nf\n"
            "tool greet world\n"
            ".fi\n"
            ".RE\n"
            ".PP\n"
            "Paths like C:\\edir and options like \\-x stay as typed.\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "help for greet\n"
            ".TP\n"
            "\\fB\\-l\\fR, \\fB\\-\\-loud\\fR\n"
            "Shout\n"
            ".TP\n"
            "\\fB\\-\\-times\\fR=\\fIn\\fR\n"
            "Repeat n times (default \"1\")\n"
            ".SH OPTIONS INHERITED FROM PARENT COMMANDS\n"
            ".TP\n"
            "\\fB\\-a\\fR, \\fB\\-\\-address\\fR=\\fIstring\\fR\n"
            "Address of the host (default \"host\\-1\")\n"
            ".SH EXAMPLES\n"
            ".RS 4\n"
            ".nf\n"
            "tool greet world\n"
            "tool greet \\-l world\n"
            ".fi\n"
            ".RE\n"
            ".SH SEE ALSO\n"
            "\\%\\fBtool\\fP(1)\n");
}

TEST(ManPage, RootWithVersionAndChildren) {
  Tree tree;
  // The root has no run, so its synopsis says [command] and not [flags]. Without a long
  // description the short one is used, and having a version adds -v. The persistent --address
  // counts here as the root's own option.
  EXPECT_EQ(ManPage(tree.root),
            ".TH TOOL 1 \"\" \"tool 1.0\" \"User Commands\"\n"
            ".SH NAME\n"
            "tool \\- Tool for tests\n"
            ".SH SYNOPSIS\n"
            "\\fBtool\\fR [command]\n"
            ".SH DESCRIPTION\n"
            "Tool for tests\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-a\\fR, \\fB\\-\\-address\\fR=\\fIstring\\fR\n"
            "Address of the host (default \"host\\-1\")\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "help for tool\n"
            ".TP\n"
            "\\fB\\-v\\fR, \\fB\\-\\-version\\fR\n"
            "version for tool\n"
            ".SH SEE ALSO\n"
            "\\%\\fBtool\\-greet\\fP(1)\n");
}

TEST(ManPage, ManualSectionsValuesExamplesAndOtherPages) {
  ManualTree tree;
  // The root has no version here, so the footer is just "tool". The .RS and .RE pair nests the
  // value list under its option; .PD 0 closes the gaps after the first value, and .PD restores the
  // spacing. A value with two names lists both on one line.
  EXPECT_EQ(ManPage(*tree.paint),
            ".TH TOOL\\-PAINT 1 \"\" \"tool\" \"User Commands\"\n"
            ".SH NAME\n"
            "tool\\-paint \\- Paint things\n"
            ".SH SYNOPSIS\n"
            "\\fBtool paint\\fR [flags]\n"
            ".SH DESCRIPTION\n"
            "Paints what you name.\n"
            ".PP\n"
            "On anything:\n"
            ".PP\n"
            ".RS 4\n"
            ".nf\n"
            "tool paint wall\n"
            ".fi\n"
            ".RE\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-c\\fR, \\fB\\-\\-color\\fR=\\fIstring\\fR\n"
            "Paint color (default \"red\")\n"
            ".RS\n"
            ".TP 12\n"
            "\\fBred\\fR\n"
            "like blood\n"
            ".PD 0\n"
            ".TP 12\n"
            "\\fBgrey\\fR, \\fBgray\\fR\n"
            "like ash,\n"
            "or smoke\n"
            ".PD\n"
            ".RE\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "help for paint\n"
            ".SH \"COLOUR RULES\"\n"
            "Colours mix.\n"
            ".SS \"Mixing\"\n"
            ".TP\n"
            "\\fBred + blue\\fR\n"
            "purple\n"
            ".PP\n"
            "Mixed colours stay.\n"
            ".SH EXAMPLES\n"
            "Paint a wall:\n"
            ".RS 4\n"
            ".nf\n"
            "tool paint wall\n"
            "tool paint \\-c gray wall\n"
            ".fi\n"
            ".RE\n"
            ".SH SEE ALSO\n"
            "\\%\\fBtool\\fP(1),\n"
            "\\%\\fBpaint\\fP(5)\n");
}

TEST(ManPage, ManualDescriptionFollowsTheLongDescription) {
  Command command("tool", "Tool");
  command.run = [](Command&, const Args&) { return Status::Ok(); };
  command.longDescription = "What help says.\n";
  command.manual.description = "What only the page says.\n";
  std::string page = ManPage(command);
  // Includes the next heading, to show that nothing comes between the added text and the end of
  // the section.
  const std::string expected =
      ".SH DESCRIPTION\nWhat help says.\n.PP\nWhat only the page says.\n.SH OPTIONS\n";
  // Only part of the page is matched, so a failure prints all of it.
  EXPECT_NE(page.find(expected), std::string::npos) << page;
}

TEST(ManPage, QuotesInTheVersionStayInsideTheFooter) {
  Command root("tool", "Tool");
  // A bare quote would end the quoted .TH argument early, so each is expected as \(dq.
  root.version = "2.0 \"beta\"";
  std::string page = ManPage(root);
  EXPECT_EQ(page.substr(0, page.find('\n')),
            ".TH TOOL 1 \"\" \"tool 2.0 \\(dqbeta\\(dq\" \"User Commands\"");
}

// The DESCRIPTION section of a one-command page whose long description is
// text.
std::string DescriptionSection(const std::string& text) {
  Command command("tool", "Tool");
  command.longDescription = text;
  // Makes the command runnable. It adds no flags, yet the page has an OPTIONS section for --help,
  // which the search below relies on.
  command.run = [](Command&, const Args&) { return Status::Ok(); };
  std::string page = ManPage(command);
  auto begin = page.find(".SH DESCRIPTION\n");
  auto end = page.find(".SH OPTIONS\n");
  // Returning the page makes the failed comparison show what was produced, and keeps npos out of
  // the arithmetic below.
  if (begin == std::string::npos || end == std::string::npos) return "(no section) " + page;
  // Skips the heading, so the result runs from the first text line through the newline before the
  // next heading.
  begin += std::string(".SH DESCRIPTION\n").size();
  return page.substr(begin, end - begin);
}

struct EscapeCase {
  const char* name;
  std::string text;
  std::string section;
};

class ManPageDescription : public testing::TestWithParam<EscapeCase> {};

TEST_P(ManPageDescription, IsRoffThatPrintsTheText) {
  EXPECT_EQ(DescriptionSection(GetParam().text), GetParam().section);
}

// A dot or apostrophe starts a roff request only at the beginning of a line, so \& goes there and
// "a.b" stays as it is. A literal block loses its common indentation: with 4 spaces removed, the 6
// before .sub become 2, and the dot no longer leads the line. Blank lines at either end vanish,
// and a run of them between paragraphs gives one .PP.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManPageDescription,
    testing::Values(
        EscapeCase{"backslash", "a\\b \\fB", "a\\eb \\efB\n"},
        EscapeCase{"hyphens", "-x and --long-name", "\\-x and \\-\\-long\\-name\n"},
        EscapeCase{"leading_dot", ".TH is text", "\\&.TH is text\n"},
        EscapeCase{"leading_apostrophe", "'quoted' first", "\\&'quoted' first\n"},
        EscapeCase{"dot_and_apostrophe_inside", "a.b 'c' \"d\"", "a.b 'c' \"d\"\n"},
        EscapeCase{"paragraphs", "\n\none\n\n\ntwo\nthree\n\n", "one\n.PP\ntwo\nthree\n"},
        EscapeCase{"literal_block_keeps_inner_indentation",
                   "run:\n    cmd --x\n      .sub\n    end\nafter",
                   "run:\n.RS 4\n.nf\ncmd \\-\\-x\n  .sub\nend\n.fi\n.RE\nafter\n"},
        EscapeCase{"literal_leading_dot", "\t.hidden", ".RS 4\n.nf\n\\&.hidden\n.fi\n.RE\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManFileName, CommandPathWithHyphens) {
  Tree tree;
  auto nested = std::make_unique<Command>("deep", "Deeper");
  nested->run = [](Command&, const Args&) { return Status::Ok(); };
  // Added below greet to show that the file name joins the whole path from the root, not just
  // parent and child.
  Command& deep = tree.greet->AddChild(std::move(nested));
  EXPECT_EQ(ManFileName(tree.root), "tool.1");
  EXPECT_EQ(ManFileName(*tree.greet), "tool-greet.1");
  EXPECT_EQ(ManFileName(deep), "tool-greet-deep.1");
}

class TempDirectory {
 public:
  TempDirectory() {
    char name[] = "/tmp/man_pages_test-XXXXXX";
    // mkdtemp changes name in place and returns null on failure. An empty path marks that failure
    // for the tests to assert on.
    path_ = ::mkdtemp(name) ? name : "";
  }
  ~TempDirectory() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which would end the
    // process from a destructor. The check skips cleanup when no directory was made.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WriteManTree, WritesOnePagePerListedCommand) {
  TempDirectory temp;
  ASSERT_FALSE(temp.path().empty());
  Tree tree;
  // Neither man nor man1 exists yet, so both levels have to be created.
  const std::string directory = temp.path() + "/man/man1";
  ASSERT_TRUE(WriteManTree(tree.root, directory).ok());
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename());
  }
  // A set, because directory iteration has no fixed order. The hidden secret command gets no page.
  EXPECT_EQ(names, (std::set<std::string>{"tool.1", "tool-greet.1"}));
  EXPECT_EQ(ReadFile(directory + "/tool-greet.1"), ManPage(*tree.greet));
}

TEST(WriteManTree, FailsWhenTheDirectoryCannotBeMade) {
  TempDirectory temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string file = temp.path() + "/file";
  // The temporary stream closes at the end of this statement, so the file is in place before the
  // next call. A regular file where a parent directory is needed makes mkdir fail whatever the
  // user's permissions.
  std::ofstream(file) << "x";
  Tree tree;
  Status status = WriteManTree(tree.root, file + "/man");
  ASSERT_FALSE(status.ok());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the system's own wording open.
  EXPECT_EQ(status.message().rfind("mkdir " + file + "/man: ", 0), 0u) << status.message();
}

}  // namespace
}  // namespace cli
