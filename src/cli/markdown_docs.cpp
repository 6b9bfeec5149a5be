/*
 * Renders a command tree as linked Markdown files. WriteMarkdownTree makes the directory, then
 * WritePages walks the tree depth first, renders each command with MarkdownPage and writes the
 * text to its file. MarkdownPage puts a page together from block helpers that return an empty
 * string when they have nothing to show, so no heading stands over an empty part. HasReferencePage
 * decides both which children are written and which are linked, and MarkdownFileName names both
 * the file and the link target, so the two agree.
 */
#include "cli/markdown_docs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/write.h"
#include "cli/help.h"
#include "cli/text.h"
#include "cli/text_blocks.h"

namespace cli {

bool HasReferencePage(const Command& command) {
  return command.Available() && !command.IsHelpTopic();
}

namespace {

// The target is a bare file name, which resolves because the pages of a tree are written side by
// side in one directory.
std::string LinkLine(const Command& command) {
  return "* [" + command.CommandPath() + "](" + MarkdownFileName(command) + ")\t - " +
         command.shortDescription + "\n";
}

// Text as Markdown: paragraphs as written and literal blocks fenced, an
// empty line between blocks.
std::string MarkdownText(std::string_view text) {
  const std::string trimmed = TrimRight(text);
  // A result that isn't empty ends with a line break, so callers add just one more to get the
  // empty line before the next block.
  std::string out;
  for (const TextBlock& block : TextBlocks(trimmed)) {
    if (!out.empty()) out += "\n";
    if (block.literal) out += "```\n";
    for (std::string_view line : block.lines) out += std::string(line) + "\n";
    if (block.literal) out += "```\n";
  }
  return out;
}

// The names as code, separated by commas.
std::string CodeNames(const std::vector<std::string>& names) {
  std::string code;
  for (const std::string& name : names) {
    if (!code.empty()) code += ", ";
    code.append("`").append(name).append("`");
  }
  return code;
}

// The words of text on one line.
std::string OneLine(std::string_view text) {
  std::string line;
  for (std::string_view part : SplitLines(text)) {
    const std::string words = Trim(part);
    // Empty lines are dropped, since a break inside the meaning could end the list item it belongs
    // to.
    if (words.empty()) continue;
    if (!line.empty()) line += ' ';
    line += words;
  }
  return line;
}

// One item per definition, on one line: the names as code, then the
// meaning.
std::string DefinitionItems(const Definitions& definitions) {
  std::string out;
  for (const Definition& definition : definitions) {
    out.append("* ").append(CodeNames(definition.names)).append(": ");
    out.append(OneLine(definition.meaning)).append("\n");
  }
  return out;
}

// The flag table, then the values of each flag that lists them.
std::string OptionsBlock(const std::string& heading, const std::vector<Flag*>& flags) {
  // Without this check a command whose flags are all hidden would get a heading over an empty
  // table.
  if (!AnyVisibleFlag(flags)) return "";
  std::string out = "### " + heading + "\n\n```\n" + FlagTable(flags) + "```\n\n";
  for (const Flag* flag : flags) {
    // Hidden flags are skipped here too, or their values would reveal them below a table of
    // visible flags.
    if (flag->hidden || flag->values.empty()) continue;
    out += "#### Values of --" + flag->name + "\n\n" + DefinitionItems(flag->values) + "\n";
  }
  return out;
}

// A section of the manual; subheadings one level below its heading.
std::string MarkdownSection(const Section& section) {
  if (!HasContent(section)) return "";
  std::string out = "### " + section.heading + "\n\n";
  for (const Passage& passage : section.passages) {
    if (!passage.subheading.empty()) out += "#### " + passage.subheading + "\n\n";
    const std::string text = MarkdownText(passage.text);
    // The text already ends its last line, so this break makes the empty line that keeps a
    // following list or subheading apart.
    if (!text.empty()) out += text + "\n";
    if (!passage.definitions.empty()) out += DefinitionItems(passage.definitions) + "\n";
  }
  return out;
}

// The help's example, then each of the manual's: what it does, then the
// command lines.
std::string MarkdownExamples(const Command& command) {
  std::string out;
  if (!command.example.empty()) out += "```\n" + command.example + "\n```\n\n";
  for (const Example& example : command.manual.examples) {
    const std::string purpose = MarkdownText(example.purpose);
    if (!purpose.empty()) out += purpose + "\n";
    // Trailing blanks and line breaks are cut so that the closing fence follows the last command
    // directly.
    out += "```\n" + TrimRight(example.commands) + "\n```\n\n";
  }
  // The heading is added last, once it is known that either source gave an example.
  if (out.empty()) return "";
  return "### Examples\n\n" + out;
}

// Reads errno, so call it straight after the failing system call, before another call can change
// it.
std::string SystemError(const std::string& operation, const std::string& path) {
  return operation + " " + path + ": " + std::strerror(errno);
}

// mkdir -p: creates each missing directory of path with mode 0777 (less
// the file-creation mask).
Status MakeDirectories(const std::string& path) {
  // Recurses towards the root until a path exists, then creates directories on the way back. For
  // "a/b/c" with only "a" present, the calls for "a/b/c" and "a/b" find nothing, "a" ends the
  // recursion, and "a/b" then "a/b/c" are made.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Status::Ok();
    // stat succeeded and so left no error in errno; it is set by hand for SystemError to report.
    errno = ENOTDIR;
    return Status::Error(SystemError("mkdir", path));
  }
  auto slash = path.find_last_of('/');
  // A slash at position 0 is the root directory, which has no parent to create; cutting there
  // would recurse with an empty path.
  if (slash != std::string::npos && slash > 0) {
    Status parent = MakeDirectories(path.substr(0, slash));
    if (!parent.ok()) return parent;
  }
  // EEXIST is accepted because the directory can appear after the stat above: another process may
  // make it, or, for "a/b/", the recursion has just made "a/b".
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    return Status::Error(SystemError("mkdir", path));
  }
  return Status::Ok();
}

// Replaces a page left by an earlier run, as O_TRUNC empties the file before the write.
Status WriteMarkdownFile(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::Error(SystemError("open", path));
  Status written = WriteAll(fd, text);
  // close comes first in the condition so that the descriptor is released even after a failed
  // write. Its own error is reported only when the write succeeded; otherwise the write's error,
  // the earlier one, is returned.
  if (::close(fd) != 0 && written.ok()) return Status::Error(SystemError("close", path));
  if (!written.ok()) return Status::Error(written.message());
  return Status::Ok();
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Expects directory to exist. A child without a reference page is skipped with its whole subtree,
// while the command passed in is written without that check.
Status WritePages(Command& command, const std::string& directory) {
  for (const auto& child : command.Children()) {
    if (!HasReferencePage(*child)) continue;
    Status status = WritePages(*child, directory);
    if (!status.ok()) return status;
  }
  return WriteMarkdownFile(JoinPath(directory, MarkdownFileName(command)), MarkdownPage(command));
}

}  // namespace

// The replacement covers each blank of the path: "tool sub add" becomes "tool_sub_add.md".
std::string MarkdownFileName(const Command& command) {
  std::string name = command.CommandPath();
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name + ".md";
}

std::string MarkdownPage(Command& command) {
  // Has to come before the flag lists are read further down, or the page would miss --help.
  command.EnsureHelpFlag();
  std::string page = "## " + command.CommandPath() + "\n\n";
  page += command.shortDescription + "\n\n";
  if (!command.longDescription.empty()) {
    // The long description goes in as written, while the manual's description below passes through
    // MarkdownText, which fences its indented blocks.
    page += "### Synopsis\n\n" + command.longDescription + "\n\n";
  }
  if (command.Runnable()) page += "```\n" + command.UseLine() + "\n```\n\n";
  const std::string description = MarkdownText(command.manual.description);
  if (!description.empty()) page += "### Description\n\n" + description + "\n";
  page += MarkdownExamples(command);
  page += OptionsBlock("Options", command.LocalFlags());
  page += OptionsBlock("Options inherited from parent commands", command.InheritedFlags());
  for (const Section& section : command.manual.sections) page += MarkdownSection(section);
  // Links are collected first so that the heading appears only if there is a parent, a listed
  // child or another page to name.
  std::string links;
  if (command.Parent()) links += LinkLine(*command.Parent());
  for (const auto& child : command.Children()) {
    if (HasReferencePage(*child)) links += LinkLine(*child);
  }
  for (const std::string& other : command.manual.seeAlso) links += "* " + other + "\n";
  if (!links.empty()) page += "### SEE ALSO\n\n" + links + "\n";
  return page;
}

Status WriteMarkdownTree(Command& command, const std::string& directory) {
  Status made = MakeDirectories(directory);
  if (!made.ok()) return made;
  return WritePages(command, directory);
}

}  // namespace cli
