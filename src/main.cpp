// lanscry: queries a UniFi Dream Machine's database through an SSH tunnel.
#include <csignal>

#include "cli/console.h"
#include "cli/execute.h"
#include "cmd/commands.h"
#include "render/table_style.h"
#include "render/width.h"

int main(int argc, char** argv) {
  // A closed pipe or tunnel socket must surface as a write error, not end
  // the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Decided once, before any command runs: whether tables get colour and
  // whether ambiguous-width characters count two columns.
  (void)render::ColorOutput();
  (void)render::EastAsianMode();

  cmd::Program program;
  auto root = cmd::NewRootCommand(program);
  cli::StandardConsole console;
  return cli::Execute(*root, cli::Args(argv + 1, argv + argc), console);
}
