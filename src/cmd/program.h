// The program-wide state of one invocation: the root's settings, and the
// database connection the root's pre-run step opens. Each command keeps the
// options of its own flags (see its file).
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/process_image.h"
#include "cmd/device_link.h"
#include "config/registry.h"
#include "db/database.h"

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
  // Set by PreRun: how mongoClient reaches the device, whose failures
  // explain the client's.
  std::optional<DeviceLink> link;
  // The process's arguments and environment as others see them: a keeper
  // left behind (keep/start.h) overwrites them. Null in tests.
  ProcessImage* image = nullptr;
};

}  // namespace cmd
