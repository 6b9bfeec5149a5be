// The keeper: the process that keeps one logged-in SSH connection to the
// device for the commands that come after the one that logged in, so that
// none of them logs in again.
//
// It listens on a Unix-domain socket (keep/place.h), takes connections only
// from processes of its own user, and tells two kinds of them apart by their
// first bytes (keep/control.h): control requests (is this the kept
// connection to a login, keep it longer, end it), which it answers itself,
// and the database client's own connections, each relayed to a channel of
// its own (keep/relay.h) from the keeper's pool of channels
// (keep/channel_pool.h), so that the commands' cursors never mix.
//
// One thread and one poll serve everything, without blocking on any one
// connection. The device is reached only through ssh/device_connection.h.
#pragma once

#include <memory>

#include "base/descriptor.h"
#include "keep/kept_connection.h"
#include "ssh/device_connection.h"

namespace keep {

// Serves commands through device, whose open channel (to kept.remote) it
// greets first, until the keeper ends: once no command has used it for
// kept.keepFor, on an end request, when stop becomes readable (the signal
// handler's pipe), when the first greeting failed (once the control
// requests waiting have their answer), or when the device ends the SSH
// connection. Then removes the socket, if it is still the one it bound, and
// ends the SSH connection. listener is the listening socket bound at
// kept.socketPath.
void ServeKept(std::unique_ptr<ssh::DeviceConnection> device, Descriptor listener,
               const KeptConnection& kept, int stop);

}  // namespace keep
