// The texts of a failed SSH login or channel, as the tunnel reports them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ssh {

// No configured method was accepted; tried lists the methods in the order
// they were tried (starting with "none").
std::string UnableToAuthenticate(const std::vector<std::string>& tried);

// The server refused a channel. libsshText is libssh's description of the
// failure; when it carries the RFC 4254 reason code and the server's own
// description, the code is named. Other texts are returned unchanged.
std::string ChannelOpenFailure(std::string_view libsshText);

}  // namespace ssh
