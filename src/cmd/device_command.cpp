/*
 * Wraps the handlers of device commands so that a failure is reported by its cause on the link,
 * with its text made inert for a terminal.
 */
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

namespace {

// What explains a failure of the database client: the link's own.
std::optional<Status> ConnectionFailure(const Program& program, const Status& failed) {
  // Without a link there is nothing to ask, and the handler's own failure stands.
  if (!program.link) return std::nullopt;
  return program.link->Explain(failed);
}

}  // namespace

void TalksToDevice(cli::Command& command, Program& program) {
  program.deviceCommands.insert(&command);
  // The old handler is moved into the capture before run is assigned, so the wrapper calls it and
  // not itself.
  command.run = [&program, run = std::move(command.run)](cli::Command& self,
                                                         const cli::Args& args) {
    Status ran = run(self, args);
    if (ran.ok()) return ran;
    std::optional<Status> cause = ConnectionFailure(program, ran);
    return InertOnTerminal(cause ? *cause : ran);
  };
}

}  // namespace cmd
