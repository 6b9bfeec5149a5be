#include "ssh/user_config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/home.h"
#include "ssh/endpoint.h"
#include "ssh/ssh_config.h"

// POSIX leaves the declaration to the program: glibc makes it for GNU
// sources, macOS never does.
extern char** environ;

namespace ssh {
namespace {

// Room for a host name of POSIX's length (_POSIX_HOST_NAME_MAX), more than
// Linux allows (64); macOS has no HOST_NAME_MAX to take instead.
constexpr std::size_t kHostNameMax = 255;

const passwd* Account(std::vector<char>& buffer, passwd& entry) {
  buffer.resize(16384);
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0) return nullptr;
  return found;
}

std::string LocalUserName() {
  std::vector<char> buffer;
  passwd entry{};
  const passwd* account = Account(buffer, entry);
  return account != nullptr && account->pw_name != nullptr ? account->pw_name : "";
}

std::optional<std::string> HomeOf(const std::string& name) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

std::string LocalHostName() {
  char name[kHostNameMax + 1] = "";
  if (::gethostname(name, sizeof name) != 0) return "";
  name[kHostNameMax] = '\0';
  return name;
}

std::map<std::string, std::string> Environment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

SshConfigContext LocalContext() {
  return SshConfigContext{HomeDirectory(), LocalUserName(), std::to_string(::getuid()),
                          LocalHostName(), Environment(),   HomeOf};
}

// What the tokens of the server's IdentityFile entries stand for, once the
// address and the configuration have decided where and as whom to log in.
ConnectionTokens TokensFor(const Endpoint& server, const std::string& typedHost,
                           const std::optional<std::string>& hostKeyAlias) {
  std::string keyAlias = typedHost;
  if (hostKeyAlias) {
    keyAlias = *hostKeyAlias;
    // ssh looks host key aliases up in lower case, and names them so in %k.
    for (char& c : keyAlias) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return ConnectionTokens{CanonicalHost(server.Host), std::to_string(server.Port), server.User,
                          typedHost, keyAlias};
}

}  // namespace

Result<Login> ResolveLogin(std::string_view address) {
  Login login = AddressLogin(address);
  AddressParts given = ParseAddress(address);
  SshConfigContext context = LocalContext();
  std::string path = context.home + "/.ssh/config";
  Result<HostConfig> found = ReadSshConfig(path, given.host, context);
  if (!found.ok()) return Status::Unreachable("ssh: " + found.status().message());
  const HostConfig& host = found.value();
  Result<AlgorithmChoices> algorithms = ChooseAlgorithms(given.host, host.algorithms);
  if (!algorithms.ok()) return Status::Unreachable("ssh: " + algorithms.status().message());
  login.algorithms = std::move(algorithms).value();
  if (host.hostName) login.server.Host = *host.hostName;
  if (!given.user && host.user) login.server.User = *host.user;
  if (!given.port && host.port) login.server.Port = *host.port;
  if (host.identityFiles.empty()) return login;
  Result<std::vector<std::string>> files = ExpandIdentityFiles(
      host.identityFiles, context, TokensFor(login.server, given.host, host.hostKeyAlias));
  if (!files.ok()) return Status::Unreachable("ssh: " + path + ": " + files.status().message());
  login.identityFiles = std::move(files).value();
  return login;
}

}  // namespace ssh
