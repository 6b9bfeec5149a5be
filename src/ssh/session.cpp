#include "ssh/session.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ssh/dial_errors.h"

namespace ssh {
namespace {

Status LibsshError(ssh_session session) {
  return Status::Error(ssh_get_error(session));
}

// The TCP connection to the server, made here rather than by libssh so that
// its error names the address dialled.
Result<int> ConnectTcp(const Endpoint& server) {
  std::string prefix = "dial tcp " + server.String() + ": ";
  if (server.Host.empty()) return Status::Error(prefix + "missing host");
  if (server.Port < 1 || server.Port > 65535) return Status::Error(prefix + "invalid port");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string port = std::to_string(server.Port);
  int rc = ::getaddrinfo(server.Host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) return Status::Error(prefix + ::gai_strerror(rc));
  int error = 0;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      ::freeaddrinfo(found);
      return fd;
    }
    error = errno;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return Status::Error(prefix + "connect: " + std::strerror(error));
}

// Only modern algorithms, fastest first where the server offers several:
// AES-GCM runs on the processor's AES instructions and needs no separate
// MAC; ChaCha20-Poly1305 is as safe and quicker without them. The MACs
// matter only for the CTR ciphers and are all encrypt-then-MAC.
constexpr const char* kKeyExchanges =
    "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,"
    "ecdh-sha2-nistp521,diffie-hellman-group16-sha512,diffie-hellman-group18-sha512,"
    "diffie-hellman-group14-sha256";
constexpr const char* kCiphers =
    "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,aes128-ctr,"
    "aes256-ctr";
constexpr const char* kMacs =
    "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha2-256,hmac-sha2-512";

}  // namespace

Session::~Session() {
  if (channel_ != nullptr) {
    ssh_channel_close(channel_);
    ssh_channel_free(channel_);
  }
  ssh_disconnect(session_);
  ssh_free(session_);
  struct stat status {};
  if (socket_ >= 0 && ::fstat(socket_, &status) == 0 && status.st_ino == socketInode_) {
    ::close(socket_);
  }
}

Result<std::unique_ptr<Session>> Session::Dial(const Endpoint& server, const ClientConfig& config) {
  ssh_session handle = ssh_new();
  if (handle == nullptr) return Status::Error("ssh: cannot create a session");
  std::unique_ptr<Session> session(new Session(handle));
  if (Status s = session->Configure(server, config); !s.ok()) return s;
  Result<int> socket = ConnectTcp(server);
  if (!socket.ok()) return socket.status();
  // From here on the session owns the socket and closes it.
  int fd = socket.value();
  struct stat status {};
  if (::fstat(fd, &status) != 0 || ssh_options_set(handle, SSH_OPTIONS_FD, &fd) != SSH_OK) {
    ::close(fd);
    return LibsshError(handle);
  }
  session->socket_ = fd;
  session->socketInode_ = status.st_ino;
  if (ssh_connect(handle) != SSH_OK) return LibsshError(handle);
  if (Status s = session->CheckHostKey(server, config); !s.ok()) return s;
  if (Status s = session->Authenticate(config); !s.ok()) return s;
  return session;
}

Status Session::Configure(const Endpoint& server, const ClientConfig& config) {
  if (server.Port < 1 || server.Port > 65535 || server.Host.empty())
    return ConnectTcp(server).status();
  int verbosity = SSH_LOG_NOLOG;
  int port = server.Port;
  // Only the address text decides host, port, user and algorithms: no
  // ~/.ssh/config or /etc/ssh/ssh_config.
  bool processConfig = false;
  if (ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &verbosity) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_HOST, server.Host.c_str()) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_PORT, &port) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_USER, config.user.c_str()) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, config.sshDir.c_str()) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, config.knownHostsFile.c_str()) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_KEY_EXCHANGE, kKeyExchanges) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_CIPHERS_C_S, kCiphers) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_CIPHERS_S_C, kCiphers) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_HMAC_C_S, kMacs) != SSH_OK ||
      ssh_options_set(session_, SSH_OPTIONS_HMAC_S_C, kMacs) != SSH_OK) {
    return LibsshError(session_);
  }
  return Status::Ok();
}

Status Session::CheckHostKey(const Endpoint& server, const ClientConfig& config) {
  switch (ssh_session_is_known_server(session_)) {
    case SSH_KNOWN_HOSTS_OK:
      return Status::Ok();
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      return Status::Error("ssh: handshake failed: host key of " + server.String() +
                           " does not match the key recorded in " + config.knownHostsFile);
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
      return Status::Error("ssh: handshake failed: host key of " + server.String() +
                           " is not recorded in " + config.knownHostsFile);
    case SSH_KNOWN_HOSTS_ERROR:
    default:
      return LibsshError(session_);
  }
}

Status Session::Authenticate(const ClientConfig& config) {
  std::vector<std::string> tried = {"none"};
  int rc = ssh_userauth_none(session_, nullptr);
  if (rc == SSH_AUTH_SUCCESS) return Status::Ok();
  if (rc == SSH_AUTH_ERROR) return LibsshError(session_);
  for (const AuthMethod& method : config.auth) {
    int offered = ssh_userauth_list(session_, nullptr);
    if (method.name != "password" || (offered & SSH_AUTH_METHOD_PASSWORD) == 0) continue;
    tried.push_back(method.name);
    rc = ssh_userauth_password(session_, nullptr, method.secret.c_str());
    if (rc == SSH_AUTH_SUCCESS) return Status::Ok();
    if (rc == SSH_AUTH_ERROR) return LibsshError(session_);
  }
  return Status::Error(UnableToAuthenticate(tried));
}

Status Session::OpenDirectTcpip(const Endpoint& remote) {
  channel_ = ssh_channel_new(session_);
  if (channel_ == nullptr) return LibsshError(session_);
  if (ssh_channel_open_forward(channel_, remote.Host.c_str(), remote.Port, "0.0.0.0", 0) !=
      SSH_OK) {
    return Status::Error(ChannelOpenFailure(ssh_get_error(session_)));
  }
  return Status::Ok();
}

}  // namespace ssh
