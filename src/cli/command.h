// Command: one node of a program's command tree, with its texts, flags,
// handlers and children.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "cli/flag.h"
#include "cli/manual.h"

namespace cli {

class Command;
class Console;

using Args = std::vector<std::string>;
// Handlers get the command being run and its positional arguments.
using Handler = std::function<Status(Command&, const Args&)>;

using Completer = std::function<Completions(Command&, const Args&, const std::string&)>;

class Command {
 public:
  Command(std::string use, std::string shortDescription);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  std::string use;
  std::string shortDescription;
  std::string longDescription;
  std::string example;
  std::string version;
  std::vector<std::string> aliases;
  bool hidden = false;
  bool disableFlagsInUseLine = false;
  bool disableFlagParsing = false;
  Handler run;
  Handler persistentPreRun;
  Handler persistentPostRun;
  Handler validateArgs;    // checks positional arguments; empty = accept any
  Completer completeArgs;  // offers positional arguments; empty = none
  std::vector<std::function<void()>> onInitialize;  // root only
  // What the reference pages say beyond help.
  Manual manual;

  // The first word of the use line.
  std::string Name() const;
  // Names from the root down to this command, joined by blanks.
  std::string CommandPath() const;
  // The parent's path, the use line and, where flags exist, " [flags]".
  std::string UseLine() const;
  // The name followed by the aliases, joined by ", ".
  std::string NameAndAliases() const;
  bool HasNameOrAlias(std::string_view word) const;

  bool Runnable() const { return static_cast<bool>(run); }
  // Not hidden, not the help command, and runnable or with available children.
  bool Available() const;
  bool HasAvailableChildren() const;
  // Not runnable, not hidden, and with only help-topic children.
  bool IsHelpTopic() const;
  // The width that names of this command's siblings are padded to.
  size_t NamePadding() const;

  Command* Parent() const { return parent_; }
  Command& Root();
  Command& AddChild(std::unique_ptr<Command> child);
  std::unique_ptr<Command> RemoveChild(Command* child);
  // Children sorted by name.
  const std::vector<std::unique_ptr<Command>>& Children() const { return children_; }
  // The child with that name or alias, compared exactly.
  Command* FindChild(std::string_view word) const;
  // The help command that the command layer attached here, if any.
  Command* helpCommand = nullptr;

  Flag& AddFlag(std::string name, std::string shorthand, std::unique_ptr<FlagValue> value,
                std::string usage, bool persistent = false);
  // The command's own flags, persistent ones included, sorted by name.
  std::vector<Flag*> LocalFlags() const;
  // The persistent flags of its ancestors that it does not shadow, by name.
  std::vector<Flag*> InheritedFlags() const;
  // Local and inherited flags: everything the command line may set here.
  std::vector<Flag*> AllFlags() const;
  // The persistent flags the command defines itself, by name.
  std::vector<Flag*> OwnPersistentFlags() const;
  Flag* FindFlag(std::string_view name) const;

  // Gives the command its --help flag, and its --version flag when it has a
  // version text; each only once.
  void EnsureHelpFlag();
  void EnsureVersionFlag();
  bool FlagIsTrue(std::string_view name) const;

  // The name the command was invoked by (an alias when called by one).
  std::string calledAs;

  // Where the command layer writes; set on the root, found from any command.
  Console& Io();
  Console* console = nullptr;

 private:
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<std::unique_ptr<Flag>> flags_;
};

}  // namespace cli
