// ChannelPool: the keeper's channels to the device's database that no
// command holds: spares being opened and greeted, and idle ones, greeted or
// left by a command with all their turns done (keep/wire.h), ready for the
// next command. The device's answer to the first greeting is its hello,
// with which the keeper answers each command's own opening handshake.
//
// A command takes an idle channel when there is one, so that its path is
// one local handshake and its questions; else one the device is asked to
// open for it. Taking the last idle channel starts a spare, so that the
// next command finds one ready too.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "keep/database_channel.h"
#include "ssh/device_connection.h"
#include "ssh/endpoint.h"

namespace keep {

// Channels kept open, greeted and unused, for the next commands.
constexpr std::size_t kMostIdleChannels = 2;
// How long the device's database has to answer a greeting.
constexpr auto kGreetingLimit = std::chrono::seconds(10);

class ChannelPool {
 public:
  using Clock = std::chrono::steady_clock;

  // Greets the channel the login opened first (device's TakeChannel); the
  // channels to come reach remote. now tells the time for the greetings'
  // limit.
  ChannelPool(ssh::DeviceConnection& device, ssh::Endpoint remote,
              std::function<Clock::time_point()> now = Clock::now);

  // A channel for a command: an idle one, else one just asked for; nullopt
  // when the device's connection can ask for none.
  std::optional<DatabaseChannel> Lend();

  // Takes back an open channel whose turns are all done, for the next
  // command; closes it when kMostIdleChannels wait already.
  void TakeBack(DatabaseChannel channel);

  // One step of every spare's opening and greeting, and a look at the idle
  // channels (one the device closed is dropped); true when anything moved.
  bool Tend();

  // The device's answer to the first greeting (BSON); nullopt until then.
  const std::optional<std::string>& hello() const { return hello_; }
  // Why the first greeting failed: the keeper has nothing to offer.
  const std::optional<std::string>& failure() const { return failure_; }

  std::size_t idle() const { return idle_.size(); }
  std::size_t spares() const { return spares_.size(); }

 private:
  // A channel being made ready for commands: opened (when new) and greeted.
  struct Spare {
    DatabaseChannel channel;
    std::int32_t greetingId;
    std::string greeting;  // still to send
    std::string answer;    // received so far
    Clock::time_point began;
  };
  enum class Greeted { kNotYet, kAnswered, kFailed };

  void StartSpare();
  void AddSpare(DatabaseChannel channel);
  // One step of opening and greeting spare; progress is set when anything
  // moved; why says what failed.
  Greeted Greet(Spare& spare, bool& progress, std::string& why);
  // Whether the device's answer has come in whole, and is an answer.
  Greeted Answered(Spare& spare, std::string& why);
  bool TendSpares();
  bool WatchIdle();

  ssh::DeviceConnection& device_;
  ssh::Endpoint remote_;
  std::function<Clock::time_point()> now_;
  std::int32_t nextRequestId_ = 1;
  std::list<Spare> spares_;
  std::vector<DatabaseChannel> idle_;
  std::optional<std::string> hello_;
  std::optional<std::string> failure_;
};

}  // namespace keep
