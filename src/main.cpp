// lanscry: queries a UniFi Dream Machine's database through an SSH tunnel.
#include <csignal>
#include <cstdlib>
#include <memory>

#include "base/process_image.h"
#include "base/system_calls.h"
#include "cli/console.h"
#include "cli/execute.h"
#include "cmd/commands.h"
#include "db/database.h"
#include "render/table_style.h"
#include "render/width.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Blocks from this size up are mapped on their own and go back to the system
// when freed. glibc would otherwise raise this threshold to the size of each
// large block freed (up to 32 MiB), after which blocks such as a table's row
// index or a database reply come from the heap, which cannot hand back what
// lies under a block still in use: a long result would then keep tens of
// megabytes it no longer needs.
constexpr int kMappedBlockBytes = 1 << 20;

// Free memory at the top of a heap is kept up to this size. glibc's default
// (128 KiB) gives back the pages of each database reply as soon as it is
// freed, and the system must zero new ones for the next: a long result read
// in batches of half a megabyte then spent a fifth of its time there. Each
// thread's heap may keep this much, so more would raise the peak (8 MiB
// added several megabytes to that of a large table).
constexpr int kKeptFreeBytes = 4 << 20;

int main(int argc, char** argv) {
  ProcessImage image(argc, argv);
  system_calls::FixAllocatorThresholds(kMappedBlockBytes, kKeptFreeBytes);
  // A closed pipe or tunnel socket must surface as a write error, not end
  // the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Decided once, before any command runs: whether tables get colour and
  // whether ambiguous-width characters count two columns.
  (void)render::ColorOutput();
  (void)render::EastAsianMode();

  int status;
  // The database client outlives the rest and is never disconnected: the
  // process ends right after the command, and its connections close with
  // it, as after every command that fails.
  std::unique_ptr<db::Database> database;
  {
    cmd::Program program;
    program.image = &image;
    auto root = cmd::NewRootCommand(program);
    cli::StandardConsole console;
    status = cli::Execute(*root, cli::Args(argv + 1, argv + argc), console);
    database = std::move(program.mongoClient);
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  // The tunnel's threads are never joined and may still be inside the SSH
  // library; exit handlers would tear its crypto state down under them.
  // Everything was written unbuffered, so nothing is lost by skipping them.
  std::_Exit(status);
}
