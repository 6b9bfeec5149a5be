#include "cmd/device_command.h"

#include <unistd.h>

#include <utility>

#include "render/inert_text.h"

namespace cmd {

Status InertOnTerminal(Status failure) {
  if (failure.ok() || ::isatty(STDERR_FILENO) != 1) return failure;
  if (!render::NeedsInerting(failure.message())) return failure;
  return failure.WithMessage(render::MakeInert(failure.message()));
}

void TalksToDevice(cli::Command& command, Program& program) {
  program.deviceCommands.insert(&command);
  command.run = [&program, run = std::move(command.run)](cli::Command& self,
                                                         const cli::Args& args) {
    Status ran = run(self, args);
    if (ran.ok()) return ran;
    std::optional<Status> cause = program.tunnel ? program.tunnel->Failure() : std::nullopt;
    return InertOnTerminal(cause ? *cause : ran);
  };
}

}  // namespace cmd
