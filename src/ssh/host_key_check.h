// The check of the server's host key against the user's known-hosts file,
// made during the handshake before any secret is sent. A key on record for
// the host and port passes; an unknown key passes only when a person at the
// terminal says yes (it is then recorded as OpenSSH records it); a changed,
// revoked or otherwise doubtful key never passes and is never offered.
#pragma once

#include <libssh/libssh.h>

#include <optional>
#include <string>

#include "ssh/dial_errors.h"
#include "ssh/endpoint.h"
#include "ssh/prompter.h"

namespace ssh {

// Checks the key session received from server. nullopt when the key may be
// trusted; otherwise why not, with the next step for the user. prompter may
// be null (nobody to ask).
std::optional<DialFailure> CheckHostKey(ssh_session session, const Endpoint& server,
                                        const std::string& knownHostsFile, Prompter* prompter);

}  // namespace ssh
