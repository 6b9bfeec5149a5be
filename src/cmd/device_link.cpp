/*
 * A link is built by one of two factories: Kept fills kept_, OwnTunnel fills tunnel_ and port_.
 * The other methods branch on which is set, to pick a socket path or a port and to find what
 * broke.
 */
#include "cmd/device_link.h"

#include <utility>

namespace cmd {

DeviceLink DeviceLink::Kept(keep::KeptConnection kept, bool found) {
  DeviceLink link;
  link.kept_ = std::move(kept);
  link.found_ = found;
  return link;
}

DeviceLink DeviceLink::OwnTunnel(std::shared_ptr<ssh::SSHTunnel> tunnel, int port) {
  DeviceLink link;
  link.tunnel_ = std::move(tunnel);
  link.port_ = port;
  return link;
}

std::unique_ptr<db::Client> DeviceLink::Client(
    std::optional<std::chrono::milliseconds> limit) const {
  db::ServerAddress address;
  if (kept_) {
    address.socketPath = kept_->socketPath;
  } else {
    address.port = port_;
  }
  if (!limit) return std::make_unique<db::Client>(address);
  return std::make_unique<db::Client>(address, db::Limits{*limit, *limit});
}

std::unique_ptr<db::Database> DeviceLink::Database() const {
  return db::ClientDatabase(Client(), IsKept());
}

std::optional<Status> DeviceLink::Explain(const Status& failed) const {
  if (tunnel_) return tunnel_->Failure();
  // Without a tunnel this link is a kept one, so kept_ must hold a value here.
  Result<std::optional<keep::KeptConnection>> still = keep::FindKept(kept_->target);
  // A failed look-up proves nothing, and a connection still listed has not ended.
  if (!still.ok() || still.value()) return std::nullopt;
  return Status::Unreachable("ssh: the connection to the device was lost (the kept connection to " +
                             kept_->target + " ended): " + failed.message());
}

}  // namespace cmd
