// The ping command's handler: checks the whole path from this machine
// through the tunnel to the device's database.
#pragma once

#include "base/status.h"
#include "cmd/program.h"

namespace cmd {

// Pings the database through program.mongoClient (set by PreRun). On success
// writes "success" and a line feed to standard output (failing if that write
// fails); otherwise returns the database client's error unchanged and writes
// nothing.
Status RunPing(Program& program);

}  // namespace cmd
