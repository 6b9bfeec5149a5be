// The root command's persistent pre-run and post-run steps: the database
// connection that every runnable command runs inside.
//
// PreRun reads SSH_ADDRESS and SSH_PASSWORD from program.registry, starts an
// SSH tunnel to the device's database port (logging to standard error only
// under --debug), waits until its local listener is bound, and points
// program.mongoClient at it. It fails with the listener's error, or the
// database client's error for the connection string. From then on a failed
// SSH login or channel ends the process with status 255.
#pragma once

#include "base/status.h"
#include "cmd/program.h"

namespace cmd {

// Opens the tunnel to the device and connects the database client.
Status PreRun(Program& program);

// Disconnects the database client.
Status PostRun(Program& program);

}  // namespace cmd
