// Relay: one command's database connection through the keeper. The
// keeper answers the command's opening handshake itself, with the device's
// hello (keep/channel_pool.h); everything after passes through a channel of
// the connection's own, each way, while the turns of requests and replies
// (keep/wire.h) tell whether the channel may serve the next command.
//
// Nothing blocks: a command that does not read holds up only its own
// channel, whose window at the device fills.
#pragma once

#include <cstddef>
#include <optional>

#include "keep/channel_pool.h"
#include "keep/command_socket.h"
#include "keep/database_channel.h"
#include "keep/wire.h"

namespace keep {

// What a relay holds each way before it stops reading from that way's source.
constexpr std::size_t kMostHeld = 4 << 20;

class Relay {
 public:
  enum class State {
    kHandshake,  // the command's opening handshake is not read whole yet
    kRelaying,   // bytes pass both ways once the device has opened the channel
    kClosing,    // the channel is gone: what waits for the command goes out, then the end
    kEnded,      // the command closed its connection, or its socket failed
  };

  // A connection whose first bytes (socket's received()) are no control
  // request's.
  explicit Relay(CommandSocket socket) : socket_(std::move(socket)) {}

  // One step each way, without blocking: reads from the command, answers
  // its handshake, passes bytes up and down, writes to the command. A
  // command that ended leaves its channel to the pool when its turns are all
  // done. True when anything moved.
  bool Step(ChannelPool& pool);

  // Whether the connection is done with: it may be closed.
  bool Finished() const {
    return state_ == State::kEnded || (state_ == State::kClosing && socket_.held() == 0);
  }

  State state() const { return state_; }
  int fd() const { return socket_.fd(); }
  // What to wait for on fd(): POLLIN, POLLOUT.
  short Events() const;

 private:
  bool WantsInput() const;
  bool AnswerHandshake(ChannelPool& pool);
  bool PassUp();
  bool PassDown();
  // The channel is gone; the command learns of it as the end of its
  // connection, after what the device sent.
  void Close();
  void End(ChannelPool& pool);

  CommandSocket socket_;
  std::optional<DatabaseChannel> channel_;
  Turns turns_;
  State state_ = State::kHandshake;
};

}  // namespace keep
