/*
 * Builds the spec as one string, from the inside out: FlagArg feeds Option, Options feeds
 * Subcommand, and Subcommand and Subcommands call each other down the tree. Every piece is
 * finished source text by the time List joins it. Fields and elements all end in a comma, which
 * TypeScript permits after the last one, so no writer needs to know whether more follows. FigSpec
 * walks the tree twice, once with options and once without them for the help entry.
 */
#include "cli/fig_spec.h"

#include <vector>

namespace cli {
namespace {

// Descriptions are cleaned: quotes are escaped and line feeds become blanks.
std::string Clean(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\'') {
      out += "\\'";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// "[" and each element followed by ",", then "]".
std::string List(const std::vector<std::string>& elements) {
  // Elements must already be rendered source, since nothing is quoted here. Two elements a and b
  // give [a,b,] and no elements give [].
  std::string text = "[";
  for (const auto& element : elements) text += element + ",";
  return text + "]";
}

// The names --all and -a become ["--all","-a",].
std::string NamesList(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const auto& name : names) quoted.push_back("\"" + name + "\"");
  return List(quoted);
}

// The values of an enumerated flag, each under its names with its meaning.
std::string Suggestions(const Definitions& values) {
  std::vector<std::string> suggestions;
  suggestions.reserve(values.size());
  for (const Definition& value : values) {
    suggestions.push_back("{name: " + NamesList(value.names) + ",description: \"" +
                          Clean(value.meaning) + "\",}");
  }
  return List(suggestions);
}

// Option calls this only for flags that take a value. Unlike help, it keeps defaults such as 0;
// only an empty text or the empty list [] is left out.
std::string FlagArg(const Flag& flag) {
  std::string text = "{name: \"" + flag.name + "\",";
  if (!flag.defaultText.empty() && flag.defaultText != "[]") {
    text += "default: \"" + flag.defaultText + "\",";
  }
  // The values it lists, when they are all it takes: a flag that completes
  // its value itself (a list of names, say) lists only some of what it takes.
  if (!flag.values.empty() && !flag.completeValue) {
    text += "suggestions: " + Suggestions(flag.values) + ",";
  }
  return text + "}";
}

std::string Option(const Flag& flag, bool persistent) {
  std::vector<std::string> names = {"--" + flag.name};
  if (!flag.shorthand.empty()) names.push_back("-" + flag.shorthand);
  std::string text = "{name: " + NamesList(names) + ",description: \"" + Clean(flag.usage) + "\",";
  if (persistent) text += "isPersistent: true,";
  // Hidden flags are listed with a mark whatever includeHidden says; that setting filters commands
  // only.
  if (flag.hidden) text += "hidden: true,";
  std::string type = flag.value->TypeName();
  // List flags are recognised by their type name alone, so stringSlice matches and string does
  // not. A new list type needs Slice or Array in its name to be marked repeatable.
  if (type.find("Slice") != std::string::npos || type.find("Array") != std::string::npos) {
    text += "isRepeatable: true,";
  }
  // A boolean gets no args entry, because its bare name is enough to set it.
  if (type != "bool") text += "args: " + List({FlagArg(flag)}) + ",";
  return text + "}";
}

// The command's own flags that are not persistent, then its own persistent
// ones, each in name order; --help is never listed.
std::vector<std::string> Options(const Command& command) {
  std::vector<std::string> options;
  for (const Flag* flag : command.LocalFlags()) {
    // Persistent flags are skipped here because the next loop lists them with their mark; without
    // the test one could appear twice.
    if (!flag->persistent && flag->name != "help") options.push_back(Option(*flag, false));
  }
  for (const Flag* flag : command.OwnPersistentFlags()) {
    if (flag->name != "help") options.push_back(Option(*flag, true));
  }
  return options;
}

// The filters, passed unchanged through the recursion. The reference ties a Selection to the
// lifetime of the caller's string, so it must not outlive the FigSpec call.
struct Selection {
  const std::string& specCommandUse;
  bool includeHidden;
};

// Declared ahead because Subcommand and Subcommands are mutually recursive.
std::vector<std::string> Subcommands(const Command& command, const Selection& selection,
                                     bool withOptions);

std::string Subcommand(const Command& command, const Selection& selection, bool withOptions) {
  // This is a copy, so adding the name leaves the command's aliases as they were.
  std::vector<std::string> names = command.aliases;
  names.push_back(command.Name());
  std::string text =
      "{name: " + NamesList(names) + ",description: \"" + Clean(command.shortDescription) + "\",";
  if (command.hidden) text += "hidden: true,";
  std::vector<std::string> children = Subcommands(command, selection, withOptions);
  if (!children.empty()) text += "subcommands: " + List(children) + ",";
  if (withOptions) {
    std::vector<std::string> options = Options(command);
    if (!options.empty()) text += "options: " + List(options) + ",";
  }
  return text + "}";
}

std::vector<std::string> Subcommands(const Command& command, const Selection& selection,
                                     bool withOptions) {
  std::vector<std::string> subcommands;
  for (const auto& child : command.Children()) {
    // The generator is matched by its whole use line, not just its name. A skipped child takes its
    // entire subtree with it, since recursion starts only below this point.
    if (child.get() == command.helpCommand || child->use == selection.specCommandUse) continue;
    if (child->hidden && !selection.includeHidden) continue;
    subcommands.push_back(Subcommand(*child, selection, withOptions));
  }
  return subcommands;
}

}  // namespace

std::string FigSpec(const Command& root, const std::string& specCommandUse, bool includeHidden) {
  Selection selection{specCommandUse, includeHidden};
  std::vector<std::string> subcommands = Subcommands(root, selection, true);
  // Subcommands leaves out the real help command, so its entry is written by hand. Its children
  // repeat the tree without options, because help takes command names as its arguments.
  subcommands.push_back("{name: " + NamesList({"help"}) + ",description: \"" +
                        Clean("Help about any command") +
                        "\",subcommands: " + List(Subcommands(root, selection, false)) + ",}");

  std::vector<std::string> options = Options(root);
  // Options drops --help everywhere, so this single persistent entry at the root stands for it in
  // all commands.
  options.push_back("{name: " + NamesList({"--help", "-h"}) +
                    ",description: \"Display help\",isPersistent: true,}");

  std::string text = "const completionSpec: Fig.Spec = {";
  text += "name: \"" + root.Name() + "\",";
  text += "description: \"" + Clean(root.shortDescription) + "\",";
  text += "subcommands: " + List(subcommands) + ",";
  text += "options: " + List(options) + ",";
  text += "}; export default completionSpec;\n";
  return text;
}

}  // namespace cli
