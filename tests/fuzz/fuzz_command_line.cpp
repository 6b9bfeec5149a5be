// Fuzzes the command layer with the program's real command tree: the input is
// an argument vector (arguments separated by NUL bytes) that is resolved,
// parsed and run into a capturing console. The root's pre-run step is
// replaced so that nothing ever connects anywhere: it lets the commands that
// only print (help, completion scripts and requests, the Fig spec) run, and
// stops every other command before its handler, as a failed connection would.
// The address points at loopback regardless.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "cli/execute.h"
#include "cmd/commands.h"

namespace {

bool OnlyPrints(const cli::Command& command) {
  static const std::set<std::string> kPrinting = {"help", "completion", "__complete",
                                                  "__completeNoDesc", "generate-fig-spec"};
  for (const cli::Command* c = &command; c != nullptr; c = c->Parent()) {
    if (c->Parent() != nullptr && c->Parent()->Parent() == nullptr)
      return kPrinting.count(c->Name()) != 0;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No .env of the caller's, no completion debug file, never the default
  // address. The directory's name lives as long as the process, for its
  // removal at exit.
  static char workDir[] = "/tmp/lanscry-fuzz-cli-XXXXXX";
  if (::mkdtemp(workDir) == nullptr || ::chdir(workDir) != 0) std::abort();
  std::atexit([] { ::rmdir(workDir); });
  ::unsetenv("BASH_COMP_DEBUG_FILE");
  ::unsetenv("UDM_SSH_PASSWORD");
  ::setenv("UDM_SSH_ADDRESS", "127.0.0.1:1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  cli::Args args;
  while (!input.empty() && args.size() < 24) {
    size_t end = input.find('\0');
    args.emplace_back(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }

  cmd::Program program;
  auto root = cmd::NewRootCommand(program);
  root->persistentPreRun = [](cli::Command& command, const cli::Args&) -> Status {
    if (OnlyPrints(command)) return Status::Ok();
    return Status::Error("dial tcp 127.0.0.1:1: connect: connection refused");
  };
  root->persistentPostRun = nullptr;
  cli::CapturingConsole console;
  int status = cli::Execute(*root, args, console);
  if (status != 0 && status != 1) {
    std::fprintf(stderr, "command_line: exit status %d\n", status);
    std::abort();
  }
  if (program.mongoClient) std::abort();
  return 0;
}
