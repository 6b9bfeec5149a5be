// DIFFERENCES FROM OPENSSH in lanscry(1): what a user of ssh(1) and
// ssh_config(5) would otherwise expect of the login and does not get, each
// difference a definition (what it concerns, then how lanscry behaves and
// why). The page leaves the section out while it lists nothing.
#include "cmd/manual.h"

namespace cmd {

cli::Section OpenSshDifferences() {
  cli::Passage passage;
  passage.text = "lanscry logs in the way ssh does, with these deliberate differences:\n";
  // One entry per difference, e.g.
  //   {{"~/.ssh/config"}, "Only Host blocks apply; ..."},
  passage.definitions = {};
  if (passage.definitions.empty()) return cli::Section{"Differences from OpenSSH", {}};
  return cli::Section{"Differences from OpenSSH", {passage}};
}

}  // namespace cmd
