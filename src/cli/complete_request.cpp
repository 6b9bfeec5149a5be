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

// A flag by long name, or by shorthand when the name is one letter.
Flag* FindFlagByWord(const Command& command, const std::string& name) {
  std::vector<Flag*> flags = command.AllFlags();
  if (name.size() == 1) return FindByShorthand(flags, name[0]);
  return FindByName(flags, name);
}

bool LooksLikeFlag(const std::string& arg) {
  return (arg.size() >= 3 && arg.starts_with("--")) ||
         (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-');
}

// Whether the word being completed is the value of a flag, and which flag
// name it belongs to. Takes the flag's name out of args when it stands
// before the word.
struct FlagValueContext {
  std::string flagName;  // empty when the word is not a flag value
  Args args;
  bool withEquals = false;  // the word is "--name=..." or "-n=..."
};

FlagValueContext FindFlagValueContext(const Args& args, const std::string& word) {
  FlagValueContext context{"", args, false};
  if (!word.empty() && word[0] == '-') {
    auto equals = word.find('=');
    if (equals == std::string::npos) return context;
    context.flagName =
        word.starts_with("--") ? word.substr(2, equals - 2) : word.substr(equals - 1, 1);
    context.withEquals = true;
    return context;
  }
  if (args.empty()) return context;
  const std::string& previous = args.back();
  if (!LooksLikeFlag(previous) || previous.find('=') != std::string::npos) return context;
  context.flagName =
      previous.starts_with("--") ? previous.substr(2) : previous.substr(previous.size() - 1);
  context.args.pop_back();
  return context;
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

  FlagValueContext context = FindFlagValueContext(found.args, word);
  if (command.disableFlagParsing) context = FlagValueContext{"", found.args, false};
  bool isFlagValue = !context.flagName.empty();
  Flag* valueFlag = nullptr;
  if (isFlagValue) {
    valueFlag = FindFlagByWord(command, context.flagName);
    if (!valueFlag) {
      answer.error =
          "Subcommand '" + command.Name() + "' does not support flag '" + context.flagName + "'";
      return answer;
    }
    // A bool flag before the word takes no value: the word stands alone.
    if (!context.withEquals && !valueFlag->noOptDefault.empty()) {
      context = FlagValueContext{"", found.args, false};
      isFlagValue = false;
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
  if (isFlagValue) {
    if (valueFlag->completeValue) {
      // The value typed so far: in "--name=value" what follows the "=".
      const std::string typed = context.withEquals ? word.substr(word.find('=') + 1) : word;
      answer.completions = valueFlag->completeValue(typed);
    }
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
