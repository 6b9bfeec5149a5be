/*
 * Turns one argument list into an exit status. Execute attaches the built-in commands, resolves
 * the target, parses its flags and then picks one outcome: help, the version line or RunCommand.
 * Each failure becomes a Status that a reporting helper prints and converts to the exit status.
 * The order matters: commands must be attached before Resolve, and the help and version flags must
 * exist before ParseFlags.
 */
#include "cli/execute.h"

#include "cli/builtin_commands.h"
#include "cli/help.h"
#include "cli/parse.h"
#include "cli/resolve.h"

namespace cli {
namespace {

constexpr int kSuccess = ToInt(ExitStatus::kSuccess);
constexpr int kFailure = ToInt(ExitStatus::kFailure);

// The error line; after a command-line mistake, the command's usage and an
// empty line too (a failure at run time is not the user's typing, so the
// flag table would only mislead).
int ReportError(Command& command, const Status& status) {
  // A status marked as reported gives only its exit status, so no message is printed twice.
  if (status.reported()) return ToInt(status.exitStatus());
  Console& io = command.Io();
  (void)io.Err("Error: " + status.message() + "\n");
  if (status.usage()) (void)io.Err(UsageText(command) + "\n");
  return ToInt(status.exitStatus());
}

int ReportResolutionError(Command& command, const Status& status) {
  Console& io = command.Io();
  (void)io.Err("Error: " + status.message() + "\n");
  (void)io.Err("Run '" + command.CommandPath() + " --help' for usage.\n");
  return ToInt(status.exitStatus());
}

int ShowHelp(Command& command) {
  Status written = command.Io().Out(HelpText(command));
  if (written.ok()) return kSuccess;
  (void)command.Io().Err(written.message() + "\n");
  return kFailure;
}

// The nearest command with a hook wins: a child's own hook replaces its ancestors' rather than
// adding to them.
const Handler* FirstUpward(Command& command, Handler Command::*member) {
  for (Command* c = &command; c; c = c->Parent()) {
    if (c->*member) return &(c->*member);
  }
  return nullptr;
}

// Steps from the initialise hooks to the post-run step.
int RunCommand(Command& command, const Args& positional) {
  for (const auto& hook : command.Root().onInitialize) hook();
  if (command.validateArgs) {
    Status valid = command.validateArgs(command, positional);
    if (!valid.ok()) return ReportError(command, valid);
  }
  if (const Handler* preRun = FirstUpward(command, &Command::persistentPreRun)) {
    Status status = (*preRun)(command, positional);
    if (!status.ok()) return ReportError(command, status);
  }
  Status ran = command.run(command, positional);
  // A failed run returns here, so the post-run hook follows only a successful one.
  if (!ran.ok()) return ReportError(command, ran);
  if (const Handler* postRun = FirstUpward(command, &Command::persistentPostRun)) {
    Status status = (*postRun)(command, positional);
    if (!status.ok()) return ReportError(command, status);
  }
  return kSuccess;
}

}  // namespace

int Execute(Command& root, const Args& args, Console& console) {
  root.console = &console;
  AttachHelpCommand(root);
  AttachCompletionCommand(root);
  AttachCompletionRequestCommandIfCalled(root, args);

  Resolution resolution = Resolve(root, args);
  Command& command = *resolution.command;
  if (!resolution.error.ok()) return ReportResolutionError(command, resolution.error);
  if (command.calledAs.empty()) command.calledAs = command.Name();

  command.EnsureHelpFlag();
  command.EnsureVersionFlag();

  Args positional = resolution.args;
  // Without flag parsing, the command receives every resolved argument as typed, dashes included.
  if (!command.disableFlagParsing) {
    Result<Args> parsed = ParseFlags(command.AllFlags(), resolution.args);
    if (!parsed.ok()) return ReportError(command, parsed.status());
    positional = std::move(parsed).value();
  }

  // Help is tested before validateArgs runs, so --help works even with wrong positional arguments.
  if (command.FlagIsTrue("help")) return ShowHelp(command);
  if (!command.version.empty() && command.FlagIsTrue("version")) {
    Status written = console.Out(VersionLine(command));
    if (!written.ok()) return ReportError(command, written);
    return kSuccess;
  }
  // RunCommand calls run without testing it, so a command that cannot run must be turned away
  // here; showing its help counts as success.
  if (!command.Runnable()) return ShowHelp(command);
  return RunCommand(command, positional);
}

}  // namespace cli
