// The user's own SSH files: where they live, and what ~/.ssh/config says
// about the server the address names.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "ssh/login.h"

namespace ssh {

// The login the address names, with the Host entries of <home>/.ssh/config
// that match the address's host applied: HostName, User and Port fill in
// only what the address text leaves out (the address always wins; without a
// match the defaults root and 22 stay), and IdentityFile entries replace the
// default identity files (even when all read "none"), their tokens expanded
// for the server so decided. Its algorithm keywords change what the login
// offers (ChooseAlgorithms). A missing file changes nothing; one that cannot
// be read or parsed, or that leaves a kind of algorithm with none, fails
// (Status::Unreachable) with the cause, naming the file. Reads files only:
// no connection, no prompt.
Result<Login> ResolveLogin(std::string_view address);

}  // namespace ssh
