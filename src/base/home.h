// The user's home directory: $HOME when set, else the account's, so that
// a sandbox, a test or a second setup can use a home of its own.
#pragma once

#include <string>

// "" when neither is known.
std::string HomeDirectory();
