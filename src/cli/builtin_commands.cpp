/*
 * Builds the help, completion and completion request commands and hangs them under the root. Each
 * Attach function sets up a Command with its texts and handlers, then moves it into the tree; the
 * handlers run later and reach the root and console through the command they are given. Help and
 * completion check first whether they are there already, while the request command is added on
 * trial and taken out again when the arguments do not lead to it. Completion needs a root with
 * children, and a help command attached earlier counts as one.
 */
#include "cli/builtin_commands.h"

#include "cli/console.h"
#include "cli/help.h"
#include "cli/quote.h"
#include "cli/resolve.h"
#include "cli/shell_completion.h"
#include "cli/text.h"

namespace cli {
namespace {

// Replaces every "%[1]s" with the program's name.
std::string WithProgramName(std::string text, const std::string& name) {
  ReplaceAll(text, "%[1]s", name);
  return text;
}

// Resolves all of args from the root, so "help completion bash" is looked up as one path. An
// unknown topic puts the usage text on the error stream. Failures return Reported after their text
// was sent to Err here.
Status RunHelp(Command& self, const Args& args) {
  Command& root = self.Root();
  Console& io = self.Io();
  Resolution found = Resolve(root, args);
  if (!found.error.ok()) {
    (void)io.Err("Unknown help topic " + BackquoteList(args) + "\n");
    Status written = io.Err(UsageText(root));
    if (!written.ok()) (void)io.Err("Error: " + written.message() + "\n");
    return Status::Reported();
  }
  // The flag is added on demand, so this has to come before HelpText if the text is to list
  // --help.
  found.command->EnsureHelpFlag();
  Status written = io.Out(HelpText(*found.command));
  if (!written.ok()) {
    (void)io.Err(written.message() + "\n");
    return Status::Reported();
  }
  return Status::Ok();
}

Completions CompleteHelpTopic(Command& self, const Args& args, const std::string& word) {
  Completions completions{{}, kDirectiveNoFileComp};
  Resolution found = Resolve(self.Root(), args);
  if (!found.error.ok()) return completions;
  Command& command = *found.command;
  for (const auto& child : command.Children()) {
    // Available() is false for the help command, so that one is let through by its pointer.
    if (!child->Available() && child.get() != command.helpCommand) continue;
    // A prefix test: "co" keeps "completion", an empty word keeps any name, and a word longer than
    // the name matches nothing.
    if (child->Name().compare(0, word.size(), word) != 0) continue;
    completions.candidates.push_back(child->Name() + "\t" + child->shortDescription);
  }
  return completions;
}

Status NoArgs(Command& command, const Args& args) {
  if (args.empty()) return Status::Ok();
  return Status::UsageError("unknown command " + Quote(args.front()) + " for " +
                            Quote(command.CommandPath()));
}

Completions NoFileCompletions(Command&, const Args&, const std::string&) {
  return Completions{{}, kDirectiveNoFileComp};
}

struct ShellEntry {
  Shell shell;
  const char* name;
  const char* longDescription;
};

// The order here does not affect the command tree, since AddChild sorts by name. Only the exact
// text %[1]s is replaced, so ${fpath[1]} in the zsh text stays as it is.
const ShellEntry kShells[] = {
    {Shell::Bash, "bash",
     "Generate the autocompletion script for the bash shell.\n\n"
     "This script depends on the 'bash-completion' package.\n"
     "If it is not installed already, you can install it via your OS's package manager.\n\n"
     "To load completions in your current shell session:\n\n"
     "\tsource <(%[1]s completion bash)\n\n"
     "To load completions for every new session, execute once:\n\n"
     "#### Linux:\n\n"
     "\t%[1]s completion bash > /etc/bash_completion.d/%[1]s\n\n"
     "#### macOS:\n\n"
     "\t%[1]s completion bash > /usr/local/etc/bash_completion.d/%[1]s\n\n"
     "You will need to start a new shell for this setup to take effect.\n"},
    {Shell::Zsh, "zsh",
     "Generate the autocompletion script for the zsh shell.\n\n"
     "If shell completion is not already enabled in your environment you will need\n"
     "to enable it.  You can execute the following once:\n\n"
     "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n\n"
     "To load completions for every new session, execute once:\n\n"
     "#### Linux:\n\n"
     "\t%[1]s completion zsh > \"${fpath[1]}/_%[1]s\"\n\n"
     "#### macOS:\n\n"
     "\t%[1]s completion zsh > /usr/local/share/zsh/site-functions/_%[1]s\n\n"
     "You will need to start a new shell for this setup to take effect.\n"},
    {Shell::Fish, "fish",
     "Generate the autocompletion script for the fish shell.\n\n"
     "To load completions in your current shell session:\n\n"
     "\t%[1]s completion fish | source\n\n"
     "To load completions for every new session, execute once:\n\n"
     "\t%[1]s completion fish > ~/.config/fish/completions/%[1]s.fish\n\n"
     "You will need to start a new shell for this setup to take effect.\n"},
    {Shell::PowerShell, "powershell",
     "Generate the autocompletion script for powershell.\n\n"
     "To load completions in your current shell session:\n\n"
     "\t%[1]s completion powershell | Out-String | Invoke-Expression\n\n"
     "To load completions for every new session, add the output of the above command\n"
     "to your powershell profile.\n"},
};

std::unique_ptr<Command> NewShellCommand(const ShellEntry& entry, const std::string& program) {
  auto command = std::make_unique<Command>(
      entry.name, std::string("Generate the autocompletion script for ") + entry.name);
  command->longDescription = WithProgramName(entry.longDescription, program);
  command->disableFlagsInUseLine = entry.shell == Shell::Bash;
  command->validateArgs = NoArgs;
  command->completeArgs = NoFileCompletions;
  // BoolValue gets a bare pointer, so the bool has to outlive the flag's use: the shared_ptr
  // captured by run keeps it alive, and replacing run would drop that owner. The lambda reads the
  // value when it is called, not while the command is being built.
  auto noDescriptions = std::make_shared<bool>(false);
  command->AddFlag("no-descriptions", "", BoolValue(noDescriptions.get()),
                   "disable completion descriptions");
  Shell shell = entry.shell;
  command->run = [shell, noDescriptions](Command& self, const Args&) {
    return WriteCompletionScript(self, shell, !*noDescriptions);
  };
  return command;
}

}  // namespace

void AttachHelpCommand(Command& root) {
  if (root.helpCommand) return;
  auto help = std::make_unique<Command>("help [command]", "Help about any command");
  help->longDescription = "Help provides help for any command in the application.\nSimply type " +
                          root.Name() + " help [path to command] for full details.";
  help->run = RunHelp;
  help->completeArgs = CompleteHelpTopic;
  // The pointer stays good while siblings are added, since children are held by unique_ptr;
  // RemoveChild resets it.
  root.helpCommand = &root.AddChild(std::move(help));
}

void AttachCompletionCommand(Command& root) {
  if (root.Children().empty() || root.FindChild("completion")) return;
  const std::string program = root.Name();
  // This command has no run handler, so it is available only through its shell children.
  auto completion = std::make_unique<Command>(
      "completion", "Generate the autocompletion script for the specified shell");
  completion->longDescription = WithProgramName(
      "Generate the autocompletion script for %[1]s for the specified shell.\n"
      "See each sub-command's help for details on how to use the generated script.\n",
      program);
  completion->validateArgs = NoArgs;
  completion->completeArgs = NoFileCompletions;
  // The completion command has no parent yet, so its Root() would be itself; the program's name is
  // passed in instead.
  for (const ShellEntry& entry : kShells) completion->AddChild(NewShellCommand(entry, program));
  root.AddChild(std::move(completion));
}

void AttachCompletionRequestCommandIfCalled(Command& root, const Args& args) {
  auto request =
      std::make_unique<Command>(std::string(kCompleteCommand) + " [command-line]",
                                "Request shell completion choices for the specified command-line");
  request->longDescription = std::string(kCompleteCommand) +
                             " is a special command that is used by the shell completion logic\n"
                             "to request completion choices for the specified command-line.";
  request->aliases = {kCompleteNoDescCommand};
  // The words form another command line, whose flags must arrive as plain words instead of being
  // read as flags of this command.
  request->disableFlagParsing = true;
  request->hidden = true;
  request->validateArgs = [](Command&, const Args& words) {
    if (!words.empty()) return Status::Ok();
    return Status::UsageError("requires at least 1 arg(s), only received 0");
  };
  request->run = AnswerCompletionRequest;
  Command* attached = &root.AddChild(std::move(request));
  // Comparing pointers covers both the name and the alias. When args lead elsewhere, the
  // unique_ptr that RemoveChild returns is dropped at once, which destroys the command.
  if (Resolve(root, args).command != attached) root.RemoveChild(attached);
}

}  // namespace cli
