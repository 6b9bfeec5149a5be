#include "ssh/user_config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "ssh/endpoint.h"
#include "ssh/ssh_config.h"

namespace ssh {
namespace {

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

}  // namespace

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  std::vector<char> buffer;
  passwd entry{};
  const passwd* account = Account(buffer, entry);
  return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
}

Status ApplyUserConfig(SSHTunnel& tunnel, std::string_view address) {
  AddressParts given = ParseAddress(address);
  SshConfigContext context{HomeDirectory(), LocalUserName()};
  Result<HostConfig> found = ReadSshConfig(context.home + "/.ssh/config", given.host, context);
  if (!found.ok()) return Status::Unreachable("ssh: " + found.status().message());
  const HostConfig& host = found.value();
  if (host.hostName) tunnel.Server.Host = *host.hostName;
  if (!given.user && host.user) tunnel.Server.User = *host.user;
  if (!given.port && host.port) tunnel.Server.Port = *host.port;
  tunnel.Config.user = tunnel.Server.User;
  if (!host.identityFiles.empty()) tunnel.Config.identityFiles = host.identityFiles;
  return Status::Ok();
}

}  // namespace ssh
