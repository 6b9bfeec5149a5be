// The texts of a failed SSH login or channel: what the debug log carries
// (the SSH client's own words) and what the user is told, which names the
// cause and the next step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ssh {

// Why reaching the server failed.
struct DialFailure {
  std::string logText;      // for the "server dial"/"remote dial" log line
  std::string explanation;  // for the user's error line

  // Most failures read the same in both places.
  static DialFailure Plain(std::string text) { return DialFailure{text, text}; }
};

// No configured method was accepted; tried lists the methods in the order
// they were tried (starting with "none").
std::string UnableToAuthenticate(const std::vector<std::string>& tried);

// The server refused a channel. libsshText is libssh's description of the
// failure; when it carries the RFC 4254 reason code and the server's own
// description, the code is named. Other texts are returned unchanged.
std::string ChannelOpenFailure(std::string_view libsshText);

// Where the password of a login came from, for the refused-login text.
struct PasswordOrigin {
  std::string source;  // "--password", "UDM_SSH_PASSWORD", ".env", "the prompt"; empty: none given
  bool tried = false;  // whether the server was asked to take it
};

// login is "user@host:port"; offered lists the methods the server accepts.
DialFailure RefusedLogin(const std::string& login, const std::vector<std::string>& tried,
                         const std::vector<std::string>& offered, const PasswordOrigin& password);

}  // namespace ssh
