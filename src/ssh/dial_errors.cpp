#include "ssh/dial_errors.h"

#include <cstdio>
#include <string>

namespace ssh {
namespace {

std::string ReasonName(unsigned code) {
  switch (code) {
    case 1:
      return "administratively prohibited";
    case 2:
      return "connect failed";
    case 3:
      return "unknown channel type";
    case 4:
      return "resource shortage";
    default:
      return "unknown reason " + std::to_string(code);
  }
}

}  // namespace

std::string UnableToAuthenticate(const std::vector<std::string>& tried) {
  std::string methods;
  for (const std::string& method : tried) {
    if (!methods.empty()) methods += ' ';
    methods += method;
  }
  return "ssh: handshake failed: ssh: unable to authenticate, attempted methods [" + methods +
         "], no supported methods remain";
}

std::string ChannelOpenFailure(std::string_view libsshText) {
  // libssh words a refusal as "Channel opening failure: channel <id> error
  // (<reason code>) <server's description>".
  std::string text(libsshText);
  unsigned channel = 0;
  unsigned code = 0;
  int consumed = -1;
  if (std::sscanf(text.c_str(), "Channel opening failure: channel %u error (%u)%n", &channel, &code,
                  &consumed) != 2 ||
      consumed < 0) {
    return text;
  }
  std::string description = text.substr(static_cast<size_t>(consumed));
  if (!description.empty() && description.front() == ' ') description.erase(0, 1);
  return "ssh: rejected: " + ReasonName(code) + " (" + description + ")";
}

}  // namespace ssh
