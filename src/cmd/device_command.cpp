#include "cmd/device_command.h"

#include <utility>

namespace cmd {

void TalksToDevice(cli::Command& command, Program& program) {
  program.deviceCommands.insert(&command);
  command.run = [&program, run = std::move(command.run)](cli::Command& self,
                                                         const cli::Args& args) {
    Status ran = run(self, args);
    if (ran.ok() || !program.tunnel) return ran;
    std::optional<Status> cause = program.tunnel->Failure();
    return cause ? *cause : ran;
  };
}

}  // namespace cmd
