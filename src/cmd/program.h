// The program-wide state of one invocation: the option variables that the
// flags write, and the database connection the root's pre-run step opens.
#pragma once

#include <memory>
#include <string>

#include "config/registry.h"
#include "db/client.h"
#include "render/selectors.h"

namespace cmd {

// One variable per flag; the address and password live in their flags and
// are read through the configuration registry.
struct Options {
  bool debug = false;
  bool fixedOnly = false;    // clients --fixed
  bool dynamicOnly = false;  // clients --dynamic
  bool dumpTable = false;    // dump --table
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
  // Set by PreRun, used by the handlers, released by PostRun.
  std::unique_ptr<db::Client> mongoClient;
};

}  // namespace cmd
