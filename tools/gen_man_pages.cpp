// Writes the manual pages of every lanscry command into a directory. Runs at
// build time, so the installed pages describe exactly the commands and flags
// of the program built with them.
//
//   lanscry_man_pages <directory>
#include <cstdio>

#include "cli/builtin_commands.h"
#include "cli/man_pages.h"
#include "cmd/commands.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  // The tree as lanscry runs it: its own commands, then those the command
  // layer adds to every program (the completion request stays out, as it is
  // attached only when called).
  cmd::Program program;
  auto root = cmd::NewRootCommand(program);
  cli::AttachHelpCommand(*root);
  cli::AttachCompletionCommand(*root);
  Status written = cli::WriteManTree(*root, argv[1]);
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.message().c_str());
    return 1;
  }
  return 0;
}
