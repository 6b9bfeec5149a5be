// FakeDevice: a device's SSH connection in memory, for driving the keeper
// (its relays, its pool of channels, its loop) without one. Every channel the keeper gets has its
// state shared with the test (FakeChannelState), which plays the device: it reads what the keeper
// sent, answers, opens or refuses the channel, ends it. A database function, when set, answers on
// its own, on the keeper's thread, as a test of the whole keeper needs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ssh/device_connection.h"

namespace keep {

struct FakeChannelState {
  ssh::DeviceChannel::Opening opening = ssh::DeviceChannel::Opening::kOpen;
  std::string refusal = "open failed";  // the device's words when it refuses
  std::string sent;                     // everything the keeper wrote
  std::size_t answered = 0;             // of sent, what the device has answered
  std::string toKeeper;                 // what the device sent, not read yet
  bool ended = false;                   // the device ended it (after toKeeper)
  bool closed = false;                  // the keeper let go of it
};

// Answers what the keeper sent on a channel: called after each write.
using FakeDatabase = std::function<void(FakeChannelState&)>;

class FakeChannel : public ssh::DeviceChannel {
 public:
  FakeChannel(std::shared_ptr<FakeChannelState> state, FakeDatabase database)
      : state_(std::move(state)), database_(std::move(database)) {}
  ~FakeChannel() override { state_->closed = true; }

  Opening ContinueOpening(std::string* error) override {
    if (state_->opening == Opening::kFailed) *error = state_->refusal;
    return state_->opening;
  }

  long ReadSome(char* data, std::size_t size) override {
    if (state_->toKeeper.empty()) return state_->ended ? kEnded : kNothingYet;
    const std::size_t n = std::min(size, state_->toKeeper.size());
    std::memcpy(data, state_->toKeeper.data(), n);
    state_->toKeeper.erase(0, n);
    return static_cast<long>(n);
  }

  long WriteSome(const char* data, std::size_t size) override {
    if (state_->ended) return -1;
    state_->sent.append(data, size);
    if (database_) database_(*state_);
    return static_cast<long>(size);
  }

 private:
  std::shared_ptr<FakeChannelState> state_;
  FakeDatabase database_;
};

class FakeDevice : public ssh::DeviceConnection {
 public:
  // channels[0] is the login's, open.
  FakeDevice() { channels.push_back(std::make_shared<FakeChannelState>()); }

  // Every channel the keeper got, in order.
  std::vector<std::shared_ptr<FakeChannelState>> channels;
  // How new channels start: open at once, or waiting for the test.
  ssh::DeviceChannel::Opening newChannels = ssh::DeviceChannel::Opening::kPending;
  bool canAsk = true;  // false: no channel can be asked for
  FakeDatabase database;
  // Read by the keeper's thread, set by the test's.
  std::atomic<bool> alive{true};

  std::unique_ptr<ssh::DeviceChannel> StartChannel(const ssh::Endpoint&,
                                                   std::string* error) override {
    if (!canAsk) {
      *error = "ssh: no more channels";
      return nullptr;
    }
    channels.push_back(std::make_shared<FakeChannelState>());
    channels.back()->opening = newChannels;
    return std::make_unique<FakeChannel>(channels.back(), database);
  }

  std::unique_ptr<ssh::DeviceChannel> TakeChannel() override {
    if (loginTaken_) return nullptr;
    loginTaken_ = true;
    return std::make_unique<FakeChannel>(channels[0], database);
  }

  bool Alive() const override { return alive; }
  std::uint64_t BytesReceived() const override { return 0; }
  // Nothing to wait on: poll passes over a negative descriptor.
  int fd() const override { return -1; }

 private:
  bool loginTaken_ = false;
};

}  // namespace keep
