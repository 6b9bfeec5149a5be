// lanscry: queries a UniFi Dream Machine's database through an SSH tunnel.
#include <csignal>
#include <cstdlib>

#include "cli/console.h"
#include "cli/execute.h"
#include "cmd/commands.h"
#include "db/client.h"
#include "render/table_style.h"
#include "render/width.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  db::InitLibrary();
  // A closed pipe or tunnel socket must surface as a write error, not end
  // the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Decided once, before any command runs: whether tables get colour and
  // whether ambiguous-width characters count two columns.
  (void)render::ColorOutput();
  (void)render::EastAsianMode();

  int status;
  {
    cmd::Program program;
    auto root = cmd::NewRootCommand(program);
    cli::StandardConsole console;
    status = cli::Execute(*root, cli::Args(argv + 1, argv + argc), console);
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  // The tunnel's threads are never joined and may still be inside the SSH
  // library; exit handlers would tear its crypto state down under them.
  // Everything was written unbuffered, so nothing is lost by skipping them.
  std::_Exit(status);
}
