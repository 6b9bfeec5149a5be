// DeviceConnection and DeviceChannel: what a process that serves many
// commands over one logged-in SSH connection (the keeper, keep/) asks of
// that connection: channels to the device's database, opened and driven
// without blocking, whether the connection is still up, and what to wait on.
//
// ssh::Session and ssh::Channel are the real ones. Nothing here names
// libssh, so that a test can stand a device of its own behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ssh/endpoint.h"

namespace ssh {

// One direct-tcpip channel, each call moving only what it can at once.
class DeviceChannel {
 public:
  enum class Opening { kPending, kOpen, kFailed };
  // What ReadSome found when it read nothing.
  static constexpr long kNothingYet = 0;
  static constexpr long kEnded = -1;  // the device's end of data, or the channel closed

  virtual ~DeviceChannel() = default;

  // Goes on with opening a channel that was asked for (without blocking)
  // once the device may have answered; on kFailed, error holds the device's
  // refusal or the SSH library's words. Not called once it was open.
  virtual Opening ContinueOpening(std::string* error) = 0;

  // Takes in what the connection has received, and copies up to size bytes
  // of this channel's data: the count, kNothingYet, or kEnded.
  virtual long ReadSome(char* data, std::size_t size) = 0;

  // Sends as much of data as the device's window takes now: the count sent
  // (0 when the window is shut), or -1 when the channel failed.
  virtual long WriteSome(const char* data, std::size_t size) = 0;
};

// One logged-in SSH connection to the device.
class DeviceConnection {
 public:
  virtual ~DeviceConnection() = default;

  // Asks the device for a new channel to remote; the channel's
  // ContinueOpening tells when it is open. Null when none can be asked for
  // (error says why).
  virtual std::unique_ptr<DeviceChannel> StartChannel(const Endpoint& remote,
                                                      std::string* error) = 0;

  // The channel the login opened, open already, handed over once; null when
  // there is none.
  virtual std::unique_ptr<DeviceChannel> TakeChannel() = 0;

  // Whether the connection is up: false once the device has ended it or it
  // failed.
  virtual bool Alive() const = 0;

  // Bytes read from the connection's socket so far. The channels' reads
  // take in whole packets: when a pass over them changed this count, more
  // may wait already where the socket shows nothing.
  virtual std::uint64_t BytesReceived() const = 0;

  // The connection's socket, to wait on until the device sends more.
  virtual int fd() const = 0;
};

}  // namespace ssh
