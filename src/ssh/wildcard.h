// The wildcard patterns of OpenSSH's files (ssh_config Host lines, known
// hosts names): '*' stands for any run of characters, '?' for exactly one.
#pragma once

#include <string_view>

namespace ssh {

// Whether all of text matches pattern; characters compare exactly.
bool WildcardMatch(std::string_view text, std::string_view pattern);

}  // namespace ssh
