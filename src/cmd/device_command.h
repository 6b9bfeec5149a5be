// Commands that talk to the device. Only these make the SSH login (in the
// root's pre-run step); the rest (docs, help) never connect, and completion
// asks the device only through a kept connection (device_completion.h),
// never logging in.
#pragma once

#include "cli/command.h"
#include "cmd/program.h"

namespace cmd {

// Marks command as talking to the device, and wraps its handler so that a
// failure the tunnel explains (a lost SSH connection, a refused channel, a
// later login that failed) is reported as that cause, with the tunnel's exit
// status, rather than as the database client's symptom of it.
void TalksToDevice(cli::Command& command, Program& program);

// A failure whose text may quote the device (a database error message, the
// SSH server's words), made inert when standard error is a terminal.
Status InertOnTerminal(Status failure);

}  // namespace cmd
