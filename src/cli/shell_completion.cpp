/*
 * Produces the scripts that connect a shell's completion to the program, and answers the requests
 * those scripts send back. A script is a constant template whose markers are filled with the
 * program's name, the request command and the directive numbers. An answer is written through the
 * console as one candidate per line, closed by a line holding the directive, while errors and the
 * directive's text go out separately through Err.
 */
#include "cli/shell_completion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "base/write.h"
#include "cli/builtin_commands.h"
#include "cli/complete_request.h"
#include "cli/completion_scripts.h"
#include "cli/console.h"
#include "cli/text.h"

namespace cli {
namespace {

// The program's name as a shell function identifier.
std::string Identifier(std::string name) {
  for (char& c : name) {
    // "my-app:x" becomes "my_app_x"; other characters stay as they are.
    if (c == '-' || c == ':') c = '_';
  }
  return name;
}

const char* Template(Shell shell) {
  switch (shell) {
    case Shell::Bash:
      return kBashScript;
    case Shell::Zsh:
      return kZshScript;
    case Shell::Fish:
      return kFishScript;
    case Shell::PowerShell:
      return kPowerShellScript;
  }
  return "";
}

std::string Script(Shell shell, const std::string& program, bool withDescriptions) {
  std::string text = Template(shell);
  ReplaceAll(text, "@NAME@", program);
  ReplaceAll(text, "@FUNC@", Identifier(program));
  // The command name carries the choice about descriptions: AnswerCompletionRequest reads it back
  // from calledAs.
  ReplaceAll(text, "@REQUEST@", withDescriptions ? kCompleteCommand : kCompleteNoDescCommand);
  ReplaceAll(text, "@DIRECTIVE_ERROR@", std::to_string(kDirectiveError));
  ReplaceAll(text, "@DIRECTIVE_NO_SPACE@", std::to_string(kDirectiveNoSpace));
  ReplaceAll(text, "@DIRECTIVE_NO_FILE_COMP@", std::to_string(kDirectiveNoFileComp));
  ReplaceAll(text, "@DIRECTIVE_FILTER_FILE_EXT@", std::to_string(kDirectiveFilterFileExt));
  ReplaceAll(text, "@DIRECTIVE_FILTER_DIRS@", std::to_string(kDirectiveFilterDirs));
  return text;
}

// Writes a debug line to standard error and, when BASH_COMP_DEBUG_FILE
// names a file, appends it there.
void ReportDebug(Console& io, const std::string& line) {
  const char* path = std::getenv("BASH_COMP_DEBUG_FILE");
  // An empty variable counts as unset.
  if (path && *path) {
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      (void)WriteAll(fd, line);
      ::close(fd);
    }
  }
  (void)io.Err(line);
}

}  // namespace

Status WriteCompletionScript(Command& command, Shell shell, bool withDescriptions) {
  Status written = command.Io().Out(Script(shell, command.Root().Name(), withDescriptions));
  if (written.ok()) return written;
  (void)command.Io().Err("Error: " + written.message() + "\n");
  // The message is already printed, so the caller gets Reported in place of the original status.
  return Status::Reported();
}

Status AnswerCompletionRequest(Command& request, const Args& args) {
  Console& io = request.Io();
  CompletionAnswer answer = Complete(request.Root(), args);
  if (!answer.error.empty()) ReportDebug(io, "[Debug] [Error] " + answer.error + "\n");

  const bool withDescriptions = request.calledAs != kCompleteNoDescCommand;
  std::string output;
  for (std::string candidate : answer.completions.candidates) {
    // "list\tShow all" becomes "list"; without a tab, find gives npos and substr keeps the whole
    // candidate.
    if (!withDescriptions) candidate = candidate.substr(0, candidate.find('\t'));
    // Each output line stands for one candidate, so only the first line of a longer description
    // can stay.
    candidate = candidate.substr(0, candidate.find('\n'));
    output += Trim(candidate) + "\n";
  }
  const unsigned directive = answer.completions.directive;
  // A directive of 4 ends the output with ":4", also when there are no candidates.
  output += ":" + std::to_string(directive) + "\n";
  (void)io.Out(output);
  (void)io.Err("Completion ended with directive: " + DirectiveText(directive) + "\n");
  return Status::Ok();
}

}  // namespace cli
