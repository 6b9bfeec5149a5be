/*
 * Assembles help from optional sections. HelpText puts the description before UsageText, which
 * adds each section only when it has content. Sections begin with their own blank line and end
 * without a line feed, so leaving one out leaves no gap, and UsageText closes the whole with a
 * single line feed. FlagTable works in two passes, because the column where usages start depends
 * on the widest left part.
 */
#include "cli/help.h"

#include <algorithm>

#include "cli/quote.h"
#include "cli/text.h"

namespace cli {

bool AnyVisibleFlag(const std::vector<Flag*>& flags) {
  // An empty list gives false, so its heading is left out too.
  return std::any_of(flags.begin(), flags.end(), [](const Flag* flag) { return !flag->hidden; });
}

// The word naming a flag's value in help, taken from `backquotes` in the
// usage (which then lose them) or from the value's type.
std::string FlagValueWord(const Flag& flag, std::string& usage) {
  // Filled first, so the caller has a complete usage on every return path.
  usage = flag.usage;
  auto open = usage.find('`');
  if (open != std::string::npos) {
    auto close = usage.find('`', open + 1);
    // The usage "write to `file` now" gives the word file and becomes "write to file now". A lone
    // backquote stays in the text, and the type supplies the word.
    if (close != std::string::npos) {
      std::string word = usage.substr(open + 1, close - open - 1);
      usage = usage.substr(0, open) + word + usage.substr(close + 1);
      return word;
    }
  }
  std::string type = flag.value->TypeName();
  // Booleans get no word, since they are normally given without a value.
  if (type == "bool") return "";
  if (type == "int64") return "int";
  if (type == "uint64") return "uint";
  if (type == "float64") return "float";
  if (type == "intSlice") return "ints";
  if (type == "boolSlice") return "bools";
  if (type == "uintSlice") return "uints";
  if (type == "stringSlice") return "strings";
  return type;
}

namespace {

std::string PadRight(const std::string& text, size_t width) {
  // Widths count bytes. Longer text is returned uncut, and the comparison also keeps the unsigned
  // subtraction from wrapping.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string LeftColumn(const Flag& flag, std::string& usage) {
  // The six blanks take the place of "  -n, ", so long names line up with or without a shorthand.
  std::string left =
      flag.shorthand.empty() ? "      --" + flag.name : "  -" + flag.shorthand + ", --" + flag.name;
  std::string word = FlagValueWord(flag, usage);
  if (!word.empty()) left += " " + word;
  // Shows what the bare name means: a string flag color with the bare value auto reads --color
  // string[="auto"]. For a boolean, "true" is the expected meaning and is left out.
  if (!flag.noOptDefault.empty()) {
    std::string type = flag.value->TypeName();
    if (type == "string") {
      left += "[=\"" + flag.noOptDefault + "\"]";
    } else if (!(flag.value->IsBool() && flag.noOptDefault == "true")) {
      left += "[=" + flag.noOptDefault + "]";
    }
  }
  return left;
}

std::string IndentLineFeeds(const std::string& text, size_t column) {
  std::string out;
  for (char c : text) {
    out += c;
    // Continuation lines start under the usage text instead of at the left margin.
    if (c == '\n') out += std::string(column, ' ');
  }
  return out;
}

void AppendChildren(std::string& text, const Command& command) {
  text += "\n\nAvailable Commands:";
  for (const auto& child : command.Children()) {
    // The help command is listed even when it does not count as available.
    if (!child->Available() && child->Name() != "help") continue;
    text += "\n  " + PadRight(child->Name(), child->NamePadding()) + " " + child->shortDescription;
  }
}

void AppendHelpTopics(std::string& text, const Command& command) {
  // At least 11 wide, and measured over all children, so a long path that is not a topic also
  // widens the column.
  size_t width = 11;
  for (const auto& child : command.Children()) width = std::max(width, child->CommandPath().size());
  text += "\n\nAdditional help topics:";
  for (const auto& child : command.Children()) {
    if (!child->IsHelpTopic()) continue;
    text += "\n  " + PadRight(child->CommandPath(), width) + " " + child->shortDescription;
  }
}

}  // namespace

std::string HelpText(const Command& command) {
  std::string text;
  const std::string& description =
      command.longDescription.empty() ? command.shortDescription : command.longDescription;
  std::string trimmed = TrimRight(description);
  if (!trimmed.empty()) text += trimmed + "\n\n";
  // A command that neither runs nor has children, such as a plain help topic, shows its
  // description alone.
  if (command.Runnable() || !command.Children().empty()) text += UsageText(command);
  return text;
}

std::string UsageText(const Command& command) {
  const bool listsChildren = command.HasAvailableChildren();
  std::string text = "Usage:";
  if (command.Runnable()) text += "\n  " + command.UseLine();
  if (listsChildren) text += "\n  " + command.CommandPath() + " [command]";
  if (!command.aliases.empty()) text += "\n\nAliases:\n  " + command.NameAndAliases();
  if (!command.example.empty()) text += "\n\nExamples:\n" + command.example;
  if (listsChildren) AppendChildren(text, command);
  std::vector<Flag*> local = command.LocalFlags();
  // FlagTable ends with a line feed, which is trimmed so that the next section's own blank line is
  // the only gap.
  if (AnyVisibleFlag(local)) text += "\n\nFlags:\n" + TrimRight(FlagTable(local));
  std::vector<Flag*> inherited = command.InheritedFlags();
  if (AnyVisibleFlag(inherited)) text += "\n\nGlobal Flags:\n" + TrimRight(FlagTable(inherited));
  bool hasHelpTopics = std::any_of(command.Children().begin(), command.Children().end(),
                                   [](const auto& child) { return child->IsHelpTopic(); });
  if (hasHelpTopics) AppendHelpTopics(text, command);
  if (listsChildren) {
    text += "\n\nUse \"" + command.CommandPath() +
            " [command] --help\" for more information about a command.";
  }
  text += "\n";
  return text;
}

std::string FlagTable(const std::vector<Flag*>& flags) {
  struct Line {
    std::string left;
    std::string rest;
  };
  std::vector<Line> lines;
  size_t widest = 0;
  for (const Flag* flag : flags) {
    // Hidden flags are dropped before measuring, so a long hidden name does not widen the table.
    if (flag->hidden) continue;
    std::string usage;
    Line line;
    // Must come before rest is set, because this call fills usage as a side effect.
    line.left = LeftColumn(*flag, usage);
    line.rest = usage;
    if (!flag->value->DefaultIsZero(flag->defaultText)) {
      // Text defaults are quoted to make their limits visible; numbers and durations appear bare.
      line.rest += flag->value->TypeName() == "string"
                       ? " (default " + Quote(flag->defaultText) + ")"
                       : " (default " + flag->defaultText + ")";
    }
    if (!flag->deprecated.empty()) line.rest += " (DEPRECATED: " + flag->deprecated + ")";
    widest = std::max(widest, line.left.size());
    lines.push_back(std::move(line));
  }
  // Leaves three blanks after the widest entry: "  -n, --count int" is 17 bytes, so if it is the
  // widest, all usages start after 20.
  const size_t column = widest + 3;
  std::string table;
  for (const Line& line : lines) {
    table += PadRight(line.left, column) + IndentLineFeeds(line.rest, column) + "\n";
  }
  return table;
}

std::string VersionLine(const Command& command) {
  return command.Name() + " version " + command.version + "\n";
}

}  // namespace cli
