#include "ssh/session.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "ssh/algorithm_list.h"
#include "ssh/authenticate.h"
#include "ssh/dial_tcp.h"
#include "ssh/host_key_check.h"
#include "ssh/library.h"
#include "ssh/wait_for_server.h"

namespace ssh {
namespace {

// Every list is set, the defaults too: libssh's own would differ.
bool OfferAlgorithms(ssh_session session, const AlgorithmChoices& algorithms) {
  auto list = [&](AlgorithmKind kind) { return JoinAlgorithmList(algorithms[kind].names); };
  const std::string kex = list(AlgorithmKind::kKeyExchange);
  const std::string hostKeys = list(AlgorithmKind::kHostKey);
  const std::string ciphers = list(AlgorithmKind::kCipher);
  const std::string macs = list(AlgorithmKind::kMac);
  // Left to libssh unless the configuration asks: its default is ours.
  const AlgorithmChoice& publicKeys = algorithms[AlgorithmKind::kPublicKey];
  const std::string publicKeyList = JoinAlgorithmList(publicKeys.names);
  return Libssh().ssh_options_set(session, SSH_OPTIONS_KEY_EXCHANGE, kex.c_str()) == SSH_OK &&
         Libssh().ssh_options_set(session, SSH_OPTIONS_HOSTKEYS, hostKeys.c_str()) == SSH_OK &&
         Libssh().ssh_options_set(session, SSH_OPTIONS_CIPHERS_C_S, ciphers.c_str()) == SSH_OK &&
         Libssh().ssh_options_set(session, SSH_OPTIONS_CIPHERS_S_C, ciphers.c_str()) == SSH_OK &&
         Libssh().ssh_options_set(session, SSH_OPTIONS_HMAC_C_S, macs.c_str()) == SSH_OK &&
         Libssh().ssh_options_set(session, SSH_OPTIONS_HMAC_S_C, macs.c_str()) == SSH_OK &&
         (!publicKeys.line ||
          Libssh().ssh_options_set(session, SSH_OPTIONS_PUBLICKEY_ACCEPTED_TYPES,
                                   publicKeyList.c_str()) == SSH_OK);
}

DialFailure LibsshFailure(ssh_session session) {
  return DialFailure::Plain(std::string("ssh: ") + Libssh().ssh_get_error(session));
}

}  // namespace

Session::~Session() {
  // Null once LetGo has freed it.
  if (session_ != nullptr) {
    if (channel_ != nullptr) {
      Libssh().ssh_channel_close(channel_);
      Libssh().ssh_channel_free(channel_);
    }
    Libssh().ssh_disconnect(session_);
    Libssh().ssh_free(session_);
  }
  struct stat status {};
  if (socket_ >= 0 && ::fstat(socket_, &status) == 0 && status.st_ino == socketInode_) {
    ::close(socket_);
  }
}

std::unique_ptr<DeviceChannel> Session::StartChannel(const Endpoint& remote, std::string* error) {
  return Channel::StartOpening(session_, remote, error);
}

std::unique_ptr<DeviceChannel> Session::TakeChannel() {
  if (channel_ == nullptr) return nullptr;
  auto channel = std::make_unique<Channel>(session_, channel_);
  channel_ = nullptr;
  return channel;
}

bool Session::Alive() const {
  return Libssh().ssh_is_connected(session_) &&
         (Libssh().ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) == 0;
}

Session::Session(ssh_session session) : session_(session) {
  Libssh().ssh_set_counters(session_, &received_, nullptr);
}

void Session::LetGo(std::unique_ptr<Session> session) {
  // Neither a channel close nor a disconnect may go out: the other
  // process's copy of the connection carries on. ssh_channel_free would
  // close an open channel; ssh_free frees the session's channels without a
  // word. The destructor then closes this process's copy of the socket.
  session->channel_ = nullptr;
  Libssh().ssh_free(session->session_);
  session->session_ = nullptr;
}

Dialled Session::Dial(const Endpoint& server, const ClientConfig& config) {
  Dialled dialled;
  if (Status loaded = LoadLibssh(); !loaded.ok()) {
    dialled.failure = DialFailure::Plain("ssh: " + loaded.message());
    return dialled;
  }
  ssh_session handle = Libssh().ssh_new();
  if (handle == nullptr) {
    dialled.failure = DialFailure::Plain("ssh: cannot create a session");
    return dialled;
  }
  std::unique_ptr<Session> session(new Session(handle));
  if ((dialled.failure = session->Configure(server, config))) return dialled;
  Result<int> socket = DialTcp(server);
  if (!socket.ok()) {
    dialled.failure = DialFailure::Plain(socket.status().message());
    return dialled;
  }
  // From here on the session owns the socket and closes it.
  int fd = socket.value();
  struct stat status {};
  if (::fstat(fd, &status) != 0 ||
      Libssh().ssh_options_set(handle, SSH_OPTIONS_FD, &fd) != SSH_OK) {
    ::close(fd);
    dialled.failure = LibsshFailure(handle);
    return dialled;
  }
  session->socket_ = fd;
  session->socketInode_ = status.st_ino;
  if ((dialled.failure = session->Handshake(server, config.algorithms))) return dialled;
  Prompter* prompter = config.prompter.get();
  if ((dialled.failure = CheckHostKey(handle, server, config.knownHostsFile, prompter))) {
    return dialled;
  }
  Credentials credentials;
  for (const AuthMethod& method : config.auth) {
    if (method.name == "password") credentials.password = method.secret;
  }
  credentials.passwordSource = config.passwordSource;
  credentials.identityFiles = config.identityFiles;
  credentials.useAgent = config.useAgent;
  AuthOutcome auth =
      Authenticate(handle, LoginName(server), server.User, server.Host, credentials, prompter);
  dialled.typedPassword = auth.typedPassword;
  if ((dialled.failure = auth.failure)) return dialled;
  dialled.session = std::move(session);
  return dialled;
}

std::optional<DialFailure> Session::Configure(const Endpoint& server, const ClientConfig& config) {
  if (server.Port < 1 || server.Port > 65535 || server.Host.empty()) {
    return DialFailure::Plain(DialTcp(server).status().message());
  }
  int verbosity = SSH_LOG_NOLOG;
  int port = server.Port;
  long timeout = kConnectTimeout.count();
  // Only what the program passes decides host, port, user and algorithms:
  // libssh reads no ssh_config file of its own.
  bool processConfig = false;
  if (Libssh().ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &verbosity) != SSH_OK ||
      Libssh().ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK ||
      Libssh().ssh_options_set(session_, SSH_OPTIONS_HOST, server.Host.c_str()) != SSH_OK ||
      Libssh().ssh_options_set(session_, SSH_OPTIONS_PORT, &port) != SSH_OK ||
      Libssh().ssh_options_set(session_, SSH_OPTIONS_USER, server.User.c_str()) != SSH_OK ||
      Libssh().ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK ||
      Libssh().ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, config.sshDir.c_str()) != SSH_OK ||
      Libssh().ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, config.knownHostsFile.c_str()) !=
          SSH_OK ||
      Libssh().ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") != SSH_OK ||
      !OfferAlgorithms(session_, config.algorithms)) {
    return LibsshFailure(session_);
  }
  return std::nullopt;
}

std::optional<DialFailure> Session::Handshake(const Endpoint& server,
                                              const AlgorithmChoices& algorithms) {
  auto began = std::chrono::steady_clock::now();
  if (Libssh().ssh_connect(session_) == SSH_OK) return std::nullopt;
  const char* libsshText = Libssh().ssh_get_error(session_);
  if (std::optional<DialFailure> unmatched =
          NegotiationFailure(server.String(), libsshText, algorithms)) {
    return unmatched;
  }
  std::optional<std::chrono::seconds> ranOut;
  if (std::chrono::steady_clock::now() - began >= kConnectTimeout) ranOut = kConnectTimeout;
  // A server that finds nothing in common may close (or reset) the
  // connection before the library has read what it offered: asked once
  // more, the offer says whether that was why.
  // The probe is a connection of its own: the session, and its error text,
  // stay as they are.
  if (!ranOut) {
    if (std::optional<ServerOffer> offer =
            ProbeServerOffer(server, std::chrono::steady_clock::now() + kConnectTimeout)) {
      if (std::optional<DialFailure> unmatched =
              UnmatchedOffer(server.String(), libsshText, *offer, algorithms)) {
        return unmatched;
      }
    }
  }
  return HandshakeFailure(server.String(), libsshText, ranOut);
}

std::optional<DialFailure> Session::OpenDirectTcpip(const Endpoint& remote) {
  channel_ = Libssh().ssh_channel_new(session_);
  if (channel_ == nullptr) {
    return ForwardingFailure(remote.String(),
                             std::string("ssh: ") + Libssh().ssh_get_error(session_));
  }
  // The server answers once its own connection to remote is made or has
  // failed.
  const int opened = AwaitServer(session_, {SSH_AGAIN, SSH_ERROR}, [&] {
    return Libssh().ssh_channel_open_forward(channel_, remote.Host.c_str(), remote.Port, "0.0.0.0",
                                             0);
  });
  if (opened == SSH_OK) return std::nullopt;
  if (opened == SSH_AGAIN) return ForwardingUnanswered(remote.String(), kConnectTimeout);
  return ForwardingFailure(remote.String(), Libssh().ssh_get_error(session_));
}

}  // namespace ssh
