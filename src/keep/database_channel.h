// DatabaseChannel: a channel to the device's database from the moment it is
// asked for: the keeper greets one, or a command's bytes pass through it,
// only once the device has opened it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "ssh/device_connection.h"

namespace keep {

class DatabaseChannel {
 public:
  enum class Stage { kOpening, kOpen, kRefused };

  // One the device has opened already: the login's own.
  static DatabaseChannel Opened(std::unique_ptr<ssh::DeviceChannel> channel) {
    return DatabaseChannel(std::move(channel), Stage::kOpen);
  }
  // One just asked for.
  static DatabaseChannel Asked(std::unique_ptr<ssh::DeviceChannel> channel) {
    return DatabaseChannel(std::move(channel), Stage::kOpening);
  }

  // Takes the opening a step on while the device has not answered, without
  // blocking; the stage it is at then. When refused, why() says why.
  Stage Open();

  Stage stage() const { return stage_; }
  bool open() const { return stage_ == Stage::kOpen; }
  const std::string& why() const { return why_; }

  // As ssh::DeviceChannel's, once open.
  long ReadSome(char* data, std::size_t size) { return channel_->ReadSome(data, size); }
  long WriteSome(const char* data, std::size_t size) { return channel_->WriteSome(data, size); }

 private:
  DatabaseChannel(std::unique_ptr<ssh::DeviceChannel> channel, Stage stage)
      : channel_(std::move(channel)), stage_(stage) {}

  std::unique_ptr<ssh::DeviceChannel> channel_;
  Stage stage_;
  std::string why_;
};

}  // namespace keep
