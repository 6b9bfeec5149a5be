// The tokens of ssh_config(5) values, expanded as OpenSSH 9.2's client
// expands them: IdentityFile takes "%%", "%C", "%d", "%h", "%i", "%k", "%L",
// "%l", "%n", "%p", "%r", "%u" and "${NAME}" (an environment variable), after
// a leading "~"; HostName takes only "%%" and "%h". Any other "%x", a '%' that
// ends the value, "${" with no closing '}' and a variable that is not set are
// errors, as they are for ssh.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace ssh {

// Where the configuration is read: what stays the same for every host.
struct SshConfigContext {
  std::string home;       // "~" and %d; relative Include paths lie under <home>/.ssh
  std::string localUser;  // %u
  std::string uid;        // %i, in decimal
  std::string localHost;  // %l as gethostname(2) gives it; %L is the part before its first '.'
  std::map<std::string, std::string> environment;  // ${NAME}
  // The home directory of another account, for "~name"; nullopt when there
  // is no such account. Unset: no account is known.
  std::function<std::optional<std::string>(const std::string& name)> homeOf;
};

// What the tokens that depend on the connection stand for.
struct ConnectionTokens {
  std::string host;       // %h: the host logged in to, as CanonicalHost spells it
  std::string port;       // %p
  std::string user;       // %r: the user logged in as
  std::string typedHost;  // %n: the host as the address gave it
  std::string keyAlias;   // %k: HostKeyAlias in lower case, typedHost without one
};

// HostName's value with "%h" replaced by typedHost and "%%" by "%". Fails
// with "unknown token %x" or "% at the end with no token".
Result<std::string> ExpandHostName(std::string_view text, std::string_view typedHost);

// IdentityFile's value: a leading "~" (alone or before '/') is the home
// directory with one '/' after it, "~name" that account's; then every token.
// A '%' in the home directory put in for "~" is not read as a token. Fails
// with "unknown token %x", "% at the end with no token", "\"${NAME\" has no
// closing }", "environment variable NAME is not set" or "no such user name".
Result<std::string> ExpandIdentityFile(std::string_view text, const SshConfigContext& local,
                                       const ConnectionTokens& connection);

// Every IdentityFile value expanded in order; "none" (in any case) stands
// for no file and is left out. Fails as ExpandIdentityFile does.
Result<std::vector<std::string>> ExpandIdentityFiles(const std::vector<std::string>& written,
                                                     const SshConfigContext& local,
                                                     const ConnectionTokens& connection);

// %C: the SHA-1 of localHost, host, port and user written one after the
// other, in lower-case hex.
std::string ConnectionHash(std::string_view localHost, std::string_view host, std::string_view port,
                           std::string_view user);

// The host as OpenSSH names it in %h: a numeric address as written, or in
// the form getnameinfo(3) gives it when the two differ other than in case
// ("127.1" is "127.0.0.1", "0:0::1" is "::1"); any other name in ASCII lower
// case. Asks no name service.
std::string CanonicalHost(std::string_view host);

}  // namespace ssh
