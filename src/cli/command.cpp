/*
 * Keeps the command tree and answers questions about it by walking it. Each command owns its
 * children and flags and has a bare pointer to its parent, so paths, inherited flags and the
 * console are looked up through the ancestors at each call, with nothing cached. Flag lists are
 * new vectors of bare pointers into the owning commands, valid only while those commands live.
 */
#include "cli/command.h"

#include <algorithm>
#include <stdexcept>

namespace cli {

Command::Command(std::string useLine, std::string shortText)
    : use(std::move(useLine)), shortDescription(std::move(shortText)) {}

std::string Command::Name() const {
  auto blank = use.find(' ');
  return blank == std::string::npos ? use : use.substr(0, blank);
}

std::string Command::CommandPath() const {
  return parent_ ? parent_->CommandPath() + " " + Name() : Name();
}

std::string Command::UseLine() const {
  std::string line = parent_ ? parent_->CommandPath() + " " + use : use;
  if (disableFlagsInUseLine) return line;
  // Inherited flags count as well as local ones. A use text that already places "[flags]" itself
  // does not get it twice.
  bool hasVisibleFlag = false;
  for (Flag* flag : AllFlags()) hasVisibleFlag = hasVisibleFlag || !flag->hidden;
  if (hasVisibleFlag && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string Command::NameAndAliases() const {
  std::string text = Name();
  for (const auto& alias : aliases) text += ", " + alias;
  return text;
}

bool Command::HasNameOrAlias(std::string_view word) const {
  if (Name() == word) return true;
  return std::find(aliases.begin(), aliases.end(), word) != aliases.end();
}

bool Command::Available() const {
  if (hidden) return false;
  if (parent_ && parent_->helpCommand == this) return false;
  return Runnable() || HasAvailableChildren();
}

bool Command::HasAvailableChildren() const {
  return std::any_of(children_.begin(), children_.end(),
                     [](const auto& child) { return child->Available(); });
}

bool Command::IsHelpTopic() const {
  if (Runnable() || hidden) return false;
  // all_of is true for no children, so a visible leaf without a run handler is a help topic.
  return std::all_of(children_.begin(), children_.end(),
                     [](const auto& child) { return child->IsHelpTopic(); });
}

size_t Command::NamePadding() const {
  // Siblings "list" (4 bytes) and "synchronizing" (13) give 13; "list" alone gives the minimum, as
  // does a command without a parent.
  constexpr size_t kMinimum = 11;
  size_t width = kMinimum;
  if (parent_) {
    for (const auto& sibling : parent_->children_) width = std::max(width, sibling->Name().size());
  }
  return width;
}

Command& Command::Root() {
  return parent_ ? parent_->Root() : *this;
}

Command& Command::AddChild(std::unique_ptr<Command> child) {
  child->parent_ = this;
  // Equal names stay in the order they were added. The position is fixed here, so changing use
  // afterwards does not sort the children again.
  auto position =
      std::upper_bound(children_.begin(), children_.end(), child,
                       [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
  return **children_.insert(position, std::move(child));
}

std::unique_ptr<Command> Command::RemoveChild(Command* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      std::unique_ptr<Command> removed = std::move(*it);
      children_.erase(it);
      // The caller now owns the command, which becomes a root of its own. A helpCommand left set
      // could outlive what it points to.
      removed->parent_ = nullptr;
      if (helpCommand == child) helpCommand = nullptr;
      return removed;
    }
  }
  return nullptr;
}

Command* Command::FindChild(std::string_view word) const {
  for (const auto& child : children_) {
    // Aliases count as much as names, so the first child in name order that has the word as either
    // one wins.
    if (child->HasNameOrAlias(word)) return child.get();
  }
  return nullptr;
}

Flag& Command::AddFlag(std::string name, std::string shorthand, std::unique_ptr<FlagValue> value,
                       std::string usage, bool persistent) {
  auto flag = std::make_unique<Flag>();
  flag->name = std::move(name);
  flag->shorthand = std::move(shorthand);
  flag->usage = std::move(usage);
  // The default has to be read before parsing can change the value, and before value is moved away
  // below.
  flag->defaultText = value->Text();
  if (value->IsBool()) flag->noOptDefault = "true";
  flag->value = std::move(value);
  flag->persistent = persistent;
  flags_.push_back(std::move(flag));
  return *flags_.back();
}

std::vector<Flag*> Command::LocalFlags() const {
  std::vector<Flag*> flags;
  for (const auto& flag : flags_) flags.push_back(flag.get());
  SortByName(flags);
  return flags;
}

std::vector<Flag*> Command::InheritedFlags() const {
  std::vector<Flag*> flags;
  std::vector<Flag*> own = LocalFlags();
  // Goes from the nearest ancestor upwards, so when parent and root both define a persistent
  // "output", the parent's is kept; a local flag of that name hides both.
  for (const Command* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
    for (Flag* flag : ancestor->OwnPersistentFlags()) {
      if (!FindByName(own, flag->name) && !FindByName(flags, flag->name)) flags.push_back(flag);
    }
  }
  SortByName(flags);
  return flags;
}

std::vector<Flag*> Command::AllFlags() const {
  std::vector<Flag*> flags = LocalFlags();
  for (Flag* flag : InheritedFlags()) flags.push_back(flag);
  SortByName(flags);
  return flags;
}

std::vector<Flag*> Command::OwnPersistentFlags() const {
  std::vector<Flag*> flags;
  for (const auto& flag : flags_) {
    if (flag->persistent) flags.push_back(flag.get());
  }
  SortByName(flags);
  return flags;
}

Flag* Command::FindFlag(std::string_view name) const {
  return FindByName(AllFlags(), name);
}

void Command::EnsureHelpFlag() {
  if (FindFlag("help")) return;
  // When a local or inherited flag already uses the letter, the new flag has only its long name.
  std::string shorthand = FindByShorthand(AllFlags(), 'h') ? "" : "h";
  AddFlag("help", shorthand, BoolValue(nullptr), "help for " + Name());
}

void Command::EnsureVersionFlag() {
  if (version.empty() || FindFlag("version")) return;
  std::string shorthand = FindByShorthand(AllFlags(), 'v') ? "" : "v";
  AddFlag("version", shorthand, BoolValue(nullptr), "version for " + Name());
}

bool Command::FlagIsTrue(std::string_view name) const {
  Flag* flag = FindFlag(name);
  return flag && flag->value->Text() == "true";
}

Console& Command::Io() {
  // Only the root's console is read; one set on a child has no effect here.
  Command& root = Root();
  if (!root.console) throw std::logic_error("command has no console");
  return *root.console;
}

}  // namespace cli
