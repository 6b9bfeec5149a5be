// User authentication (RFC 4252) the way SSH users expect: "none" first to
// learn what the server accepts, then public keys (a running agent's, then
// identity files) when it accepts "publickey", then the password, answering
// "password" or, where only that is offered, "keyboard-interactive". A
// method the server takes as one step of several (partial success) is
// followed by the methods it still lists. With nothing but a password given
// beforehand, the password request itself comes first in place of "none".
#pragma once

#include <libssh/libssh.h>

#include <optional>
#include <string>
#include <vector>

#include "ssh/dial_errors.h"
#include "ssh/prompter.h"

namespace ssh {

struct Credentials {
  std::string password;
  // Where the password came from ("--password", "UDM_SSH_PASSWORD", ".env",
  // "the prompt"); empty when none was given: a person at the terminal is
  // then asked, and otherwise the empty password is sent.
  std::string passwordSource;
  std::vector<std::string> identityFiles;  // private key files, tried in order when present
  bool useAgent = false;                   // offer the keys of the agent at SSH_AUTH_SOCK
};

struct AuthOutcome {
  std::optional<DialFailure> failure;        // nullopt: logged in
  std::optional<std::string> typedPassword;  // what the person typed at the password prompt
};

// Logs session in as the user set on it. login ("user@host:port") and host
// name the login in prompts and errors; prompter may be null (ask nobody).
AuthOutcome Authenticate(ssh_session session, const std::string& login, const std::string& user,
                         const std::string& host, const Credentials& credentials,
                         Prompter* prompter);

}  // namespace ssh
