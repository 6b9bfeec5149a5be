#include "cmd/device_command.h"

#include <unistd.h>

#include <utility>

#include "keep/kept.h"
#include "render/inert_text.h"

namespace cmd {

Status InertOnTerminal(Status failure) {
  if (failure.ok() || ::isatty(STDERR_FILENO) != 1) return failure;
  if (!render::NeedsInerting(failure.message())) return failure;
  return failure.WithMessage(render::MakeInert(failure.message()));
}

namespace {

// What explains a failure of the database client: the tunnel's own first
// failure, or the end of the kept connection it went through (the keeper
// ends with the device's SSH connection); nullopt when neither failed.
std::optional<Status> ConnectionFailure(const Program& program, const Status& failed) {
  if (program.tunnel) return program.tunnel->Failure();
  if (program.keptLogin.empty()) return std::nullopt;
  Result<std::optional<keep::KeptConnection>> kept = keep::FindKept(program.keptLogin);
  if (!kept.ok() || kept.value()) return std::nullopt;
  return Status::Unreachable(
      "ssh: the connection to the device was lost (the kept connection "
      "to " +
      program.keptLogin + " ended): " + failed.message());
}

}  // namespace

void TalksToDevice(cli::Command& command, Program& program) {
  program.deviceCommands.insert(&command);
  command.run = [&program, run = std::move(command.run)](cli::Command& self,
                                                         const cli::Args& args) {
    Status ran = run(self, args);
    if (ran.ok()) return ran;
    std::optional<Status> cause = ConnectionFailure(program, ran);
    return InertOnTerminal(cause ? *cause : ran);
  };
}

}  // namespace cmd
