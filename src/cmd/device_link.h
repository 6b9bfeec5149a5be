// DeviceLink: how this command reaches the device, decided once: through a
// kept connection (no login here), or through a tunnel of its own (this
// command's login). It opens the database connection and explains the
// database client's failures; nothing else asks again which way it went.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "db/client.h"
#include "db/database.h"
#include "keep/kept.h"
#include "ssh/tunnel.h"

namespace cmd {

class DeviceLink {
 public:
  // Through the kept connection kept; found tells whether it was there
  // before this command (rather than started by it).
  static DeviceLink Kept(keep::KeptConnection kept, bool found);
  // Through this command's own tunnel, whose listener has port.
  static DeviceLink OwnTunnel(std::shared_ptr<ssh::SSHTunnel> tunnel, int port);

  bool IsKept() const { return kept_.has_value(); }
  // Whether a kept connection was there before this command.
  bool FoundKept() const { return found_; }
  const keep::KeptConnection& kept() const { return *kept_; }

  // A database client over the link; with limit, every wait of it
  // (connecting, its greeting, each reply) ends within that.
  std::unique_ptr<db::Client> Client(
      std::optional<std::chrono::milliseconds> limit = std::nullopt) const;

  // The database the commands ask: through a kept connection, questions
  // that can go at once each go on a connection of their own; through the
  // tunnel, every connection would be a login, so never more than one.
  std::unique_ptr<db::Database> Database() const;

  // What explains a failure of the database client: the tunnel's own first
  // failure, or the end of the kept connection (the keeper ends with the
  // device's SSH connection); nullopt when the link itself did not fail.
  std::optional<Status> Explain(const Status& failed) const;

 private:
  std::optional<keep::KeptConnection> kept_;
  bool found_ = false;
  std::shared_ptr<ssh::SSHTunnel> tunnel_;
  int port_ = 0;
};

}  // namespace cmd
