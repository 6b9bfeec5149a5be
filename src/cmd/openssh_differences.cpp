// DIFFERENCES FROM OPENSSH in lanscry(1), right after AUTHENTICATION: what a
// user of ssh(1) and ssh_config(5) would expect of the login and does not
// get. The section appears with the first entry of the list below.
#include "cmd/manual.h"

namespace cmd {
namespace {

constexpr const char* kHeading = "Differences from OpenSSH";

constexpr const char* kIntroduction =
    "lanscry logs in the way ssh(1) does, but for these deliberate\n"
    "differences:\n";

// The list: one entry per deliberate difference, in the order a user meets
// them. The term names what it concerns (a keyword, a file, a method); the
// meaning says what lanscry does instead, and why, in one paragraph:
//   {{"Match"}, "Match blocks of ~/.ssh/config are ignored: ..."},
const cli::Definitions& Differences() {
  static const cli::Definitions differences = {};
  return differences;
}

}  // namespace

cli::Section OpenSshDifferences() {
  if (Differences().empty()) return {kHeading, {}};
  return {kHeading, {{"", kIntroduction, Differences()}}};
}

}  // namespace cmd
