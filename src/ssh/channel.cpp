#include "ssh/channel.h"

#include <algorithm>

#include "ssh/library.h"

namespace ssh {

Channel::~Channel() {
  if (Libssh().ssh_channel_is_open(channel_)) Libssh().ssh_channel_close(channel_);
  Libssh().ssh_channel_free(channel_);
}

std::unique_ptr<Channel> Channel::StartOpening(ssh_session session, const Endpoint& remote,
                                               std::string* error) {
  ssh_channel channel = Libssh().ssh_channel_new(session);
  if (channel == nullptr) {
    *error = std::string("ssh: ") + Libssh().ssh_get_error(session);
    return nullptr;
  }
  auto opening = std::make_unique<Channel>(session, channel);
  opening->remote_ = remote;
  return opening;
}

Channel::Opening Channel::ContinueOpening(std::string* error) {
  // libssh goes on where the last call stopped; without blocking it
  // returns SSH_AGAIN until the server has answered.
  Libssh().ssh_set_blocking(session_, 0);
  const int rc =
      Libssh().ssh_channel_open_forward(channel_, remote_.Host.c_str(), remote_.Port, "0.0.0.0", 0);
  Libssh().ssh_set_blocking(session_, 1);
  if (rc == SSH_OK) return Opening::kOpen;
  if (rc == SSH_AGAIN) return Opening::kPending;
  *error = Libssh().ssh_get_error(session_);
  return Opening::kFailed;
}

long Channel::ReadSome(char* data, std::size_t size) {
  const int n =
      Libssh().ssh_channel_read_nonblocking(channel_, data, static_cast<uint32_t>(size), 0);
  if (n > 0) return n;
  if (n == SSH_EOF || n == SSH_ERROR) return kEnded;
  if (Libssh().ssh_channel_is_eof(channel_) || !Libssh().ssh_channel_is_open(channel_))
    return kEnded;
  return kNothingYet;
}

long Channel::WriteSome(const char* data, std::size_t size) {
  const uint32_t window = Libssh().ssh_channel_window_size(channel_);
  if (window == 0) return 0;
  // Never more than the window: a larger write would wait in libssh for the
  // server to open it, and every other channel would wait meanwhile.
  const auto length = static_cast<uint32_t>(std::min<std::size_t>(window, size));
  const int n = Libssh().ssh_channel_write(channel_, data, length);
  return n == SSH_ERROR ? -1 : n;
}

bool Channel::SendEof() {
  return Libssh().ssh_channel_send_eof(channel_) != SSH_ERROR;
}

bool Channel::Open() const {
  return Libssh().ssh_channel_is_open(channel_) != 0;
}

}  // namespace ssh
