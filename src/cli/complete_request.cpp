#include "cli/complete_request.h"

#include "cli/builtin_commands.h"
#include "cli/parse.h"
#include "cli/resolve.h"

namespace cli {
namespace {

std::string Bracketed(const Args& words) {
  std::string text = "[";
  for (size_t i = 0; i < words.size(); ++i) text += (i ? " " : "") + words[i];
  return text + "]";
}

// A flag as the command line names it: by its name after "--", by its
// shorthand after "-".
Flag* FindFlagByWord(const Command& command, const std::string& name, bool shorthand) {
  std::vector<Flag*> flags = command.AllFlags();
  if (shorthand) return FindByShorthand(flags, name[0]);
  return FindByName(flags, name);
}

bool TakesValue(const Flag& flag) {
  return flag.noOptDefault.empty();
}

// Whether the word being completed is the value of a flag, and which flag
// name it belongs to. Takes the flag's name out of args when it stands
// before the word.
struct FlagValueContext {
  std::string flagName;    // empty when the word is not a flag value
  bool shorthand = false;  // flagName is a letter given after "-"
  Args args;
  std::string typed;  // what is typed of the value so far
};

// The flag that waits for the next word at the end of a group of
// shorthands ("-fr": f takes no value, r the next word): the group is read
// as the parser reads it, up to the first letter that takes a value, which
// takes the rest of the group when there is a rest ("-rcsv"). An unknown
// letter is named, so that it is reported; empty when no flag waits.
std::string WaitingShorthand(const Command& command, std::string_view group) {
  const std::vector<Flag*> flags = command.AllFlags();
  for (size_t i = 0; i < group.size(); ++i) {
    const Flag* flag = FindByShorthand(flags, group[i]);
    if (!flag) return std::string(1, group[i]);
    if (TakesValue(*flag)) return i + 1 == group.size() ? std::string(1, group[i]) : "";
  }
  return "";
}

FlagValueContext FindFlagValueContext(const Command& command, const Args& args,
                                      const std::string& word) {
  FlagValueContext context{"", false, args, ""};
  if (!word.empty() && word[0] == '-') {
    auto equals = word.find('=');
    if (equals == std::string::npos) return context;
    context.shorthand = !word.starts_with("--");
    context.flagName = context.shorthand ? word.substr(equals - 1, 1) : word.substr(2, equals - 2);
    context.typed = word.substr(equals + 1);
    return context;
  }
  context.typed = word;
  if (args.empty()) return context;
  const std::string& previous = args.back();
  if (previous.find('=') != std::string::npos) return context;
  if (previous.size() >= 3 && previous.starts_with("--")) {
    context.flagName = previous.substr(2);
    const Flag* flag = FindFlagByWord(command, context.flagName, false);
    // A flag that takes no value leaves the word standing alone.
    if (flag && !TakesValue(*flag)) context.flagName.clear();
  } else if (previous.size() >= 2 && previous[0] == '-' && previous[1] != '-') {
    context.shorthand = true;
    context.flagName = WaitingShorthand(command, std::string_view(previous).substr(1));
  }
  if (!context.flagName.empty()) context.args.pop_back();
  return context;
}

// The values of an enumerated flag (its definitions) whose names start with
// what is typed, each with its meaning; the shell must then not offer file
// names in their place. A flag of free text offers nothing, and its value
// may well be a file name.
Completions FlagValues(const Flag& flag, const std::string& typed) {
  Completions values;
  if (flag.values.empty()) return values;
  values.directive = kDirectiveNoFileComp;
  for (const Definition& value : flag.values) {
    for (const std::string& name : value.names) {
      if (name.starts_with(typed)) values.candidates.push_back(name + "\t" + value.meaning);
    }
  }
  return values;
}

void AddFlagCandidates(const std::vector<Flag*>& flags, const std::string& word,
                       std::vector<std::string>& candidates) {
  for (const Flag* flag : flags) {
    if (flag->hidden || !flag->deprecated.empty() || flag->changed) continue;
    if (("--" + flag->name).starts_with(word))
      candidates.push_back("--" + flag->name + "\t" + flag->usage);
    if (!flag->shorthand.empty() && ("-" + flag->shorthand).starts_with(word)) {
      candidates.push_back("-" + flag->shorthand + "\t" + flag->usage);
    }
  }
}

bool LocalNonPersistentFlagGiven(const Command& command) {
  for (const Flag* flag : command.LocalFlags()) {
    if (!flag->persistent && flag->changed) return true;
  }
  return false;
}

}  // namespace

CompletionAnswer Complete(Command& root, const Args& words) {
  CompletionAnswer answer;
  const std::string word = words.empty() ? "" : words.back();
  const Args before = words.empty() ? Args{} : Args(words.begin(), words.end() - 1);

  Resolution found = Resolve(root, before);
  if (!found.error.ok()) {
    answer.error = "Unable to find a command for arguments: " + Bracketed(before);
    return answer;
  }
  Command& command = *found.command;
  command.EnsureHelpFlag();
  command.EnsureVersionFlag();

  FlagValueContext context = command.disableFlagParsing
                                 ? FlagValueContext{"", false, found.args, word}
                                 : FindFlagValueContext(command, found.args, word);
  const Flag* valueOf = nullptr;
  if (!context.flagName.empty()) {
    valueOf = FindFlagByWord(command, context.flagName, context.shorthand);
    if (!valueOf) {
      answer.error =
          "Subcommand '" + command.Name() + "' does not support flag '" + context.flagName + "'";
      return answer;
    }
  }
  Args positional = context.args;
  if (!command.disableFlagParsing) {
    Result<Args> parsed = ParseFlags(command.AllFlags(), context.args);
    if (!parsed.ok()) {
      answer.error = "Error while parsing flags from args " + Bracketed(context.args) + ": " +
                     parsed.status().message();
      return answer;
    }
    positional = std::move(parsed).value();
  }
  if (valueOf) {
    // A flag's own completer where it has one (values that depend on what
    // is typed), else the values it lists.
    answer.completions = valueOf->completeValue ? valueOf->completeValue(context.typed)
                                                : FlagValues(*valueOf, context.typed);
    return answer;
  }

  Completions& result = answer.completions;
  if (!word.empty() && word[0] == '-' && word.find('=') == std::string::npos) {
    AddFlagCandidates(command.InheritedFlags(), word, result.candidates);
    AddFlagCandidates(command.LocalFlags(), word, result.candidates);
    bool onlyOneEndingInEquals =
        result.candidates.size() == 1 && result.candidates[0].back() == '=';
    result.directive = onlyOneEndingInEquals ? kDirectiveNoSpace : kDirectiveNoFileComp;
    return answer;
  }

  if (positional.empty() && !LocalNonPersistentFlagGiven(command)) {
    for (const auto& child : command.Children()) {
      if (!child->Available() && child.get() != command.helpCommand) continue;
      result.directive = kDirectiveNoFileComp;
      if (child->Name().starts_with(word)) {
        result.candidates.push_back(child->Name() + "\t" + child->shortDescription);
      }
    }
  }
  if (command.completeArgs) {
    Completions more = command.completeArgs(command, positional, word);
    result.candidates.insert(result.candidates.end(), more.candidates.begin(),
                             more.candidates.end());
    result.directive = more.directive;
  }
  return answer;
}

std::string DirectiveText(unsigned directive) {
  if (directive >= 32) {
    return "ERROR: unexpected ShellCompDirective value: " + std::to_string(directive);
  }
  static const char* const kNames[] = {
      "ShellCompDirectiveError", "ShellCompDirectiveNoSpace", "ShellCompDirectiveNoFileComp",
      "ShellCompDirectiveFilterFileExt", "ShellCompDirectiveFilterDirs"};
  std::string text;
  for (unsigned bit = 0; bit < 5; ++bit) {
    if (!(directive & (1u << bit))) continue;
    if (!text.empty()) text += ", ";
    text += kNames[bit];
  }
  return text.empty() ? "ShellCompDirectiveDefault" : text;
}

}  // namespace cli
