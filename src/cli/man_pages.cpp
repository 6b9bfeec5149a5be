#include "cli/man_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/posix_error.h"
#include "base/write.h"
#include "cli/help.h"
#include "cli/markdown_docs.h"
#include "cli/quote.h"
#include "cli/text.h"
#include "cli/text_blocks.h"

namespace cli {
namespace {

// Text as roff prints it: a backslash is roff's escape character, and a
// hyphen would be typeset as a hyphen rather than the minus sign that
// options and command names need to be copied from the page.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// One line of text; a leading dot or apostrophe would make it a request.
std::string TextLine(std::string_view line) {
  std::string escaped = Escape(line);
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) escaped = "\\&" + escaped;
  return escaped + "\n";
}

// Every non-empty line of text; an empty line would leave a gap in the
// paragraph.
std::string TextLines(std::string_view text) {
  std::string out;
  for (std::string_view line : SplitLines(text)) {
    if (!Trim(line).empty()) out += TextLine(line);
  }
  return out;
}

// A macro argument in double quotes, which a quote inside it would end.
std::string Argument(std::string_view text) {
  std::string escaped = Escape(text);
  ReplaceAll(escaped, "\"", "\\(dq");
  return "\"" + escaped + "\"";
}

std::string Bold(std::string_view text) {
  return "\\fB" + Escape(text) + "\\fR";
}

std::string Italic(std::string_view text) {
  return "\\fI" + Escape(text) + "\\fR";
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Lines shown as they are, indented, with the block's own indentation
// taken off.
std::string LiteralBlock(const std::vector<std::string_view>& lines) {
  std::string_view indentation = lines.front().substr(0, lines.front().find_first_not_of(" \t"));
  std::string out = ".RS 4\n.nf\n";
  for (std::string_view line : lines) {
    if (line.starts_with(indentation)) line.remove_prefix(indentation.size());
    out += TextLine(line);
  }
  return out + ".fi\n.RE\n";
}

// A description as man paragraphs: empty lines separate paragraphs, which
// man fills; indented lines (commands to type) keep their line breaks.
std::string Paragraphs(std::string_view text) {
  const std::string trimmed = TrimRight(text);
  std::string out;
  for (const TextBlock& block : TextBlocks(trimmed)) {
    if (block.afterEmptyLine) out += ".PP\n";
    if (block.literal) {
      out += LiteralBlock(block.lines);
    } else {
      for (std::string_view line : block.lines) out += TextLine(line);
    }
  }
  return out;
}

// A term's names in bold, separated by commas.
std::string Term(const std::vector<std::string>& names) {
  std::string term;
  for (const std::string& name : names) term += (term.empty() ? "" : ", ") + Bold(name);
  return term;
}

// The width of the term as man prints it, in characters.
size_t TermWidth(const std::vector<std::string>& names) {
  size_t width = 0;
  for (const std::string& name : names) width += (width == 0 ? 0 : 2) + name.size();
  return width;
}

// The values a flag takes, one a line under its description: each term
// padded to the widest, so that the meanings line up beside them.
std::string ValueList(const Definitions& values) {
  if (values.empty()) return "";
  size_t widest = 0;
  for (const Definition& value : values) widest = std::max(widest, TermWidth(value.names));
  std::string out = ".RS\n";
  for (size_t i = 0; i < values.size(); ++i) {
    // No gap between the entries after the first.
    if (i == 1) out += ".PD 0\n";
    out += ".TP " + std::to_string(widest + 2) + "\n" + Term(values[i].names) + "\n" +
           TextLines(values[i].meaning);
  }
  if (values.size() > 1) out += ".PD\n";
  return out + ".RE\n";
}

// Terms with their meanings, each term on a line of its own when it is
// wider than the indentation of the meanings.
std::string DefinitionList(const Definitions& definitions) {
  std::string out;
  for (const Definition& definition : definitions) {
    out += ".TP\n" + Term(definition.names) + "\n" + TextLines(definition.meaning);
  }
  return out;
}

// ".TP", the names and value word, then the usage with the default and
// any deprecation, as help shows them.
std::string OptionEntry(const Flag& flag) {
  std::string usage;
  std::string word = FlagValueWord(flag, usage);
  std::string term = flag.shorthand.empty() ? "" : Bold("-" + flag.shorthand) + ", ";
  term += Bold("--" + flag.name);
  if (!word.empty()) term += "=" + Italic(word);
  if (!flag.noOptDefault.empty()) {
    if (flag.value->TypeName() == "string") {
      term += Escape("[=\"" + flag.noOptDefault + "\"]");
    } else if (!(flag.value->IsBool() && flag.noOptDefault == "true")) {
      term += Escape("[=" + flag.noOptDefault + "]");
    }
  }
  std::string text = usage;
  if (!flag.value->DefaultIsZero(flag.defaultText)) {
    text += flag.value->TypeName() == "string" ? " (default " + Quote(flag.defaultText) + ")"
                                               : " (default " + flag.defaultText + ")";
  }
  if (!flag.deprecated.empty()) text += " (DEPRECATED: " + flag.deprecated + ")";
  return ".TP\n" + term + "\n" + TextLines(text) + ValueList(flag.values);
}

std::string OptionsSection(const std::string& heading, const std::vector<Flag*>& flags) {
  if (!AnyVisibleFlag(flags)) return "";
  std::string out = ".SH " + heading + "\n";
  for (const Flag* flag : flags) {
    if (!flag->hidden) out += OptionEntry(*flag);
  }
  return out;
}

// The use line with the command path in bold, as help's usage shows it:
// how to run the command, and how to reach its children.
std::string Synopsis(const Command& command) {
  const std::string path = command.CommandPath();
  std::vector<std::string> forms;
  if (command.Runnable()) forms.push_back(command.UseLine().substr(path.size()));
  if (command.HasAvailableChildren()) forms.push_back(" [command]");
  if (forms.empty()) return "";
  std::string out = ".SH SYNOPSIS\n";
  for (size_t i = 0; i < forms.size(); ++i) {
    if (i > 0) out += ".br\n";
    out += Bold(path) + Escape(forms[i]) + "\n";
  }
  return out;
}

// DESCRIPTION: the help's long description, then what the manual adds; the
// short description when neither is there.
std::string DescriptionSection(const Command& command) {
  std::string text = Paragraphs(command.longDescription);
  std::string more = Paragraphs(command.manual.description);
  if (text.empty() && more.empty()) text = Paragraphs(command.shortDescription);
  if (!text.empty() && !more.empty()) text += ".PP\n";
  text += more;
  if (text.empty()) return "";
  return ".SH DESCRIPTION\n" + text;
}

// A section of the manual; subheadings become subsections, and each text
// after something else opens a new paragraph.
std::string ManualSection(const Section& section) {
  if (!HasContent(section)) return "";
  std::string out = ".SH " + Argument(UpperCase(section.heading)) + "\n";
  bool atHeading = true;
  for (const Passage& passage : section.passages) {
    if (!passage.subheading.empty()) {
      out += ".SS " + Argument(passage.subheading) + "\n";
      atHeading = true;
    }
    std::string text = Paragraphs(passage.text);
    if (!text.empty()) {
      out += (atHeading ? "" : ".PP\n") + text;
      atHeading = false;
    }
    if (!passage.definitions.empty()) {
      out += DefinitionList(passage.definitions);
      atHeading = false;
    }
  }
  return out;
}

// The help's example as it is, from its first line that is not empty.
std::string HelpExample(std::string_view example) {
  const std::string trimmed = TrimRight(example);
  std::vector<std::string_view> lines = SplitLines(trimmed);
  while (!lines.empty() && Trim(lines.front()).empty()) lines.erase(lines.begin());
  if (lines.empty()) return "";
  return LiteralBlock(lines);
}

// The help's example, then each of the manual's: what it does, then the
// command lines.
std::string ExamplesSection(const Command& command) {
  std::string out = HelpExample(command.example);
  for (const Example& example : command.manual.examples) {
    if (!out.empty()) out += ".PP\n";
    out += Paragraphs(example.purpose);
    const std::string commands = TrimRight(example.commands);
    if (!commands.empty()) out += LiteralBlock(SplitLines(commands));
  }
  if (out.empty()) return "";
  return ".SH EXAMPLES\n" + out;
}

// A page reference; roff's \% before it keeps man from hyphenating the
// name.
std::string Reference(const Command& command) {
  return "\\%\\fB" + Escape(ManName(command)) + "\\fP(1)";
}

// "name(section)" with the name in bold, as a page reference.
std::string OtherReference(std::string_view page) {
  const size_t open = std::min(page.find('('), page.size());
  return "\\%\\fB" + Escape(page.substr(0, open)) + "\\fP" + Escape(page.substr(open));
}

// The parent's page, the children's, then the other programs'.
std::string SeeAlso(const Command& command) {
  std::vector<std::string> references;
  if (command.Parent()) references.push_back(Reference(*command.Parent()));
  for (const auto& child : command.Children()) {
    if (HasReferencePage(*child)) references.push_back(Reference(*child));
  }
  for (const std::string& page : command.manual.seeAlso) references.push_back(OtherReference(page));
  if (references.empty()) return "";
  std::string out = ".SH SEE ALSO\n";
  for (size_t i = 0; i < references.size(); ++i) {
    out += references[i] + (i + 1 < references.size() ? ",\n" : "\n");
  }
  return out;
}

std::string Title(Command& command) {
  const std::string title = UpperCase(ManName(command));
  const Command& root = command.Root();
  std::string source = root.version.empty() ? root.Name() : root.Name() + " " + root.version;
  return ".TH " + Escape(title) + " 1 \"\" " + Argument(source) + " \"User Commands\"\n";
}

Status WriteFile(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return PosixError("open " + path, errno);
  Status written = WriteAll(fd, text);
  if (::close(fd) != 0 && written.ok()) {
    return PosixError("close " + path, errno);
  }
  if (!written.ok()) return Status::Error("write " + path + ": " + written.message());
  return Status::Ok();
}

Status WritePages(Command& command, const std::filesystem::path& directory) {
  for (const auto& child : command.Children()) {
    if (!HasReferencePage(*child)) continue;
    Status status = WritePages(*child, directory);
    if (!status.ok()) return status;
  }
  return WriteFile(directory / ManFileName(command), ManPage(command));
}

}  // namespace

std::string ManName(const Command& command) {
  std::string name = command.CommandPath();
  for (char& c : name) {
    if (c == ' ') c = '-';
  }
  return name;
}

std::string ManFileName(const Command& command) {
  return ManName(command) + ".1";
}

std::string ManPage(Command& command) {
  command.EnsureHelpFlag();
  command.EnsureVersionFlag();
  std::string page = Title(command);
  page +=
      ".SH NAME\n" + Escape(ManName(command)) + " \\- " + Escape(command.shortDescription) + "\n";
  page += Synopsis(command);
  page += DescriptionSection(command);
  page += OptionsSection("OPTIONS", command.LocalFlags());
  page += OptionsSection("OPTIONS INHERITED FROM PARENT COMMANDS", command.InheritedFlags());
  for (const Section& section : command.manual.sections) page += ManualSection(section);
  page += ExamplesSection(command);
  page += SeeAlso(command);
  return page;
}

Status WriteManTree(Command& command, const std::string& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return Status::Error("mkdir " + directory + ": " + error.message());
  return WritePages(command, directory);
}

}  // namespace cli
