// The program-wide state of one invocation: the option variables that the
// flags write, and the database connection the root's pre-run step opens.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "config/registry.h"
#include "db/database.h"
#include "render/selectors.h"
#include "ssh/tunnel.h"

namespace cli {
class Command;
}

namespace cmd {

// One variable per flag; the address and password live in their flags and
// are read through the configuration registry.
struct Options {
  bool debug = false;
  bool fixedOnly = false;      // clients --fixed
  bool dynamicOnly = false;    // clients --dynamic
  bool dumpTable = false;      // dump --table
  bool includeHidden = false;  // generate-fig-spec --include-hidden
  std::string clientsOutput;
  std::string devicesOutput;
  std::string dumpOutput;
  std::string docsOutput = "./docs";
  render::RenderMode renderMode = render::RenderMode::Table;
  render::TableStyle tableStyle = render::TableStyle::Default;
  render::ListStyle listStyle = render::ListStyle::Default;
};

struct Program {
  Options options;
  // --- connection state (see connection.h) ---
  // The SSH address and password: bound to the root's flags, read by PreRun.
  config::Registry registry{"UDM"};
  // The commands that talk to the device (see device_command.h); PreRun
  // connects only for these.
  std::set<const cli::Command*> deviceCommands;
  // Set by PreRun, used by the handlers, released by PostRun.
  std::unique_ptr<db::Database> mongoClient;
  // Where results go when no --output path is given; tests point it at a
  // file in memory.
  int standardOutput = 1;
  // Set by PreRun; the device's side of mongoClient's connections, whose
  // failures explain the client's.
  std::shared_ptr<ssh::SSHTunnel> tunnel;
};

}  // namespace cmd
