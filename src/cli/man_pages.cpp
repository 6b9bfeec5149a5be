#include "cli/man_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/write.h"
#include "cli/help.h"
#include "cli/markdown_docs.h"
#include "cli/quote.h"
#include "cli/text.h"

namespace cli {
namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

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
  for (std::string_view line : Lines(text)) {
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

bool Indented(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

std::string_view LeadingBlanks(std::string_view line) {
  return line.substr(0, line.find_first_not_of(" \t"));
}

// Lines shown as they are, indented, with the block's own indentation
// taken off.
std::string LiteralBlock(const std::vector<std::string_view>& lines) {
  std::string_view indentation = LeadingBlanks(lines.front());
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
  std::vector<std::string_view> lines = Lines(trimmed);
  std::string out;
  bool wroteText = false;
  size_t i = 0;
  while (i < lines.size()) {
    if (Trim(lines[i]).empty()) {
      ++i;
      continue;
    }
    if (wroteText && i > 0 && Trim(lines[i - 1]).empty()) out += ".PP\n";
    size_t end = i;
    const bool indented = Indented(lines[i]);
    while (end < lines.size() && !Trim(lines[end]).empty() && Indented(lines[end]) == indented) {
      ++end;
    }
    std::vector<std::string_view> run(lines.begin() + i, lines.begin() + end);
    if (indented) {
      out += LiteralBlock(run);
    } else {
      for (std::string_view line : run) out += TextLine(line);
    }
    wroteText = true;
    i = end;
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
  return ".TP\n" + term + "\n" + TextLines(text);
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

// The example as it is, from its first line that is not empty.
std::string Examples(std::string_view example) {
  const std::string trimmed = TrimRight(example);
  std::vector<std::string_view> lines = Lines(trimmed);
  while (!lines.empty() && Trim(lines.front()).empty()) lines.erase(lines.begin());
  if (lines.empty()) return "";
  return ".SH EXAMPLES\n" + LiteralBlock(lines);
}

std::string Reference(const Command& command) {
  return "\\fB" + Escape(ManName(command)) + "\\fP(1)";
}

std::string SeeAlso(const Command& command) {
  std::vector<std::string> references;
  if (command.Parent()) references.push_back(Reference(*command.Parent()));
  for (const auto& child : command.Children()) {
    if (HasReferencePage(*child)) references.push_back(Reference(*child));
  }
  if (references.empty()) return "";
  std::string out = ".SH SEE ALSO\n";
  for (size_t i = 0; i < references.size(); ++i) {
    out += references[i] + (i + 1 < references.size() ? ",\n" : "\n");
  }
  return out;
}

std::string Title(Command& command) {
  std::string title = ManName(command);
  for (char& c : title) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const Command& root = command.Root();
  std::string source = root.version.empty() ? root.Name() : root.Name() + " " + root.version;
  return ".TH " + Escape(title) + " 1 \"\" " + Argument(source) + " \"User Commands\"\n";
}

Status WriteFile(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::Error("open " + path + ": " + std::strerror(errno));
  Status written = WriteAll(fd, text);
  if (::close(fd) != 0 && written.ok()) {
    return Status::Error("close " + path + ": " + std::strerror(errno));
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
  const std::string& description =
      command.longDescription.empty() ? command.shortDescription : command.longDescription;
  std::string paragraphs = Paragraphs(description);
  if (!paragraphs.empty()) page += ".SH DESCRIPTION\n" + paragraphs;
  page += OptionsSection("OPTIONS", command.LocalFlags());
  page += OptionsSection("OPTIONS INHERITED FROM PARENT COMMANDS", command.InheritedFlags());
  page += Examples(command.example);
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
