// The root command's persistent pre-run and post-run steps: the database
// connection that every runnable command runs inside.
#pragma once

#include "base/status.h"
#include "cmd/program.h"

namespace cmd {

// Opens the tunnel to the device and connects the database client.
Status PreRun(Program& program);

// Disconnects the database client.
Status PostRun(Program& program);

}  // namespace cmd
