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

// "[a b c]"
std::string MethodList(const std::vector<std::string>& methods) {
  std::string text = "[";
  for (const std::string& method : methods) {
    if (text.size() > 1) text += ' ';
    text += method;
  }
  return text + "]";
}

// What the user can do about a refused login.
std::string NextStep(const std::vector<std::string>& offered, const PasswordOrigin& password) {
  if (password.tried && password.source.empty()) {
    return "no password is set: give it with --password, UDM_SSH_PASSWORD or .env";
  }
  if (password.tried && password.source == "the prompt") {
    return "the password typed at the prompt was not accepted";
  }
  if (password.tried) return "the password from " + password.source + " was not accepted";
  return "the server accepts only " + MethodList(offered) + ", and no key offered was accepted";
}

}  // namespace

std::string UnableToAuthenticate(const std::vector<std::string>& tried) {
  return "ssh: handshake failed: ssh: unable to authenticate, attempted methods " +
         MethodList(tried) + ", no supported methods remain";
}

DialFailure RefusedLogin(const std::string& login, const std::vector<std::string>& tried,
                         const std::vector<std::string>& offered, const PasswordOrigin& password) {
  return DialFailure{UnableToAuthenticate(tried),
                     "ssh: " + login + " refused the login (attempted methods " +
                         MethodList(tried) + "); " + NextStep(offered, password)};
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
