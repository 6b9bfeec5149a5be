// The program-wide state of one invocation: the root's settings, and the
// database connection the root's pre-run step opens. Each command keeps the
// options of its own flags (see its file).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "base/process_image.h"
#include "config/registry.h"
#include "db/database.h"
#include "ssh/tunnel.h"

namespace cli {
class Command;
}

namespace cmd {

struct Program {
  // --debug: the tunnel's log on standard error (and no progress line).
  bool debug = false;
  // --- connection state (see connection.h) ---
  // The SSH address and password: bound to the root's flags, read by PreRun.
  config::Registry registry{"UDM"};
  // The commands that talk to the device (see device_command.h); PreRun
  // connects only for these.
  std::set<const cli::Command*> deviceCommands;
  // Set by PreRun, used by the handlers; connected until the process ends.
  std::unique_ptr<db::Database> mongoClient;
  // Where results go when no --output path is given; tests point it at a
  // file in memory.
  int standardOutput = 1;
  // Set by PreRun; the device's side of mongoClient's connections, whose
  // failures explain the client's.
  std::shared_ptr<ssh::SSHTunnel> tunnel;
  // Set by PreRun instead when mongoClient goes through a kept connection:
  // the login it keeps, whose end explains the client's failures.
  std::string keptLogin;
  // The process's arguments and environment as others see them: a keeper
  // left behind (keep/start.h) overwrites them. Null in tests.
  ProcessImage* image = nullptr;
};

}  // namespace cmd
