#include "cli/resolve.h"

#include <algorithm>
#include <numeric>

#include "cli/enum_option.h"
#include "cli/quote.h"

namespace cli {
namespace {

// Whether a flag-looking argument takes the next argument as its value. A
// flag unknown here (one of a subcommand, or --help before it exists) takes
// any word but never another flag: it would leave that flag's value, say the
// password of "--fixed -p secret clients", to be reported as a command name.
bool ConsumesNext(const std::vector<Flag*>& flags, const std::string& arg, std::string_view next) {
  if (arg.find('=') != std::string::npos) return false;
  Flag* flag = nullptr;
  if (arg.starts_with("--")) {
    flag = FindByName(flags, std::string_view(arg).substr(2));
  } else if (arg.size() == 2 && arg[0] == '-') {
    flag = FindByShorthand(flags, arg[1]);
  } else {
    return false;
  }
  if (!flag) return !next.starts_with("-");
  return flag->noOptDefault.empty();
}

// Calls visit with the index of every argument that is neither a flag nor a
// flag's value, up to "--", until visit returns true.
template <class Visit>
void ForEachWord(const Command& command, const Args& args, Visit visit) {
  std::vector<Flag*> flags = command.AllFlags();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return;
    if (arg.starts_with("-")) {
      if (ConsumesNext(flags, arg, i + 1 < args.size() ? args[i + 1] : "")) ++i;
      continue;
    }
    if (visit(i)) return;
  }
}

// args without the first occurrence of word that stands where a command
// name could.
Args WithoutWord(const Command& command, const Args& args, const std::string& word) {
  Args rest = args;
  ForEachWord(command, args, [&](size_t i) {
    if (args[i] != word) return false;
    rest.erase(rest.begin() + static_cast<long>(i));
    return true;
  });
  return rest;
}

}  // namespace

Args StripFlags(const Command& command, const Args& args) {
  Args words;
  ForEachWord(command, args, [&](size_t i) {
    if (!args[i].empty()) words.push_back(args[i]);
    return false;
  });
  return words;
}

Resolution Resolve(Command& root, const Args& args) {
  Resolution resolution{&root, args};
  for (;;) {
    Command& current = *resolution.command;
    Args words = StripFlags(current, resolution.args);
    if (words.empty()) break;
    Command* child = current.FindChild(words.front());
    if (!child) break;
    child->calledAs = words.front();
    resolution.args = WithoutWord(current, resolution.args, words.front());
    resolution.command = child;
  }

  Command& found = *resolution.command;
  if (!found.validateArgs && !found.Parent() && !found.Children().empty()) {
    Args words = StripFlags(found, resolution.args);
    if (!words.empty()) {
      resolution.error =
          Status::UsageError("unknown command " + Quote(words.front()) + " for " +
                             Quote(found.CommandPath()) + SuggestionBlock(found, words.front()));
    }
  }
  return resolution;
}

size_t LevenshteinDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> previous(b.size() + 1);
  std::iota(previous.begin(), previous.end(), 0);
  std::vector<size_t> current(b.size() + 1);
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::string SuggestionBlock(const Command& command, const std::string& word) {
  constexpr size_t kMaxDistance = 2;
  std::string lowered = LowerCase(word);
  std::string block;
  for (const auto& child : command.Children()) {
    if (!child->Available()) continue;
    std::string name = LowerCase(child->Name());
    if (LevenshteinDistance(lowered, name) <= kMaxDistance || name.starts_with(lowered)) {
      block += "\t" + child->Name() + "\n";
    }
  }
  return block.empty() ? block : "\n\nDid you mean this?\n" + block;
}

}  // namespace cli
