// The root command's persistent pre-run and post-run steps: the database
// connection that the commands talking to the device run inside.
//
// PreRun, for such a command, reads SSH_ADDRESS and SSH_PASSWORD from
// program.registry, applies the user's ~/.ssh/config to the address, starts
// an SSH tunnel to the device's database port (logging to standard error
// only under --debug), logs in and opens the channel on this thread (asking
// at the terminal, when there is one, for a missing password or about a new
// host key), and points program.mongoClient at the tunnel. Every failure to
// reach the device comes back as Status::Unreachable with its cause. Other
// commands get no connection at all.
#pragma once

#include "base/status.h"
#include "cli/command.h"
#include "cmd/program.h"

namespace cmd {

// Opens the tunnel to the device and connects the database client, when
// command talks to the device.
Status PreRun(Program& program, const cli::Command& command);

}  // namespace cmd
