// The keeper: the process that keeps one logged-in SSH connection to the
// device for the commands that come after the one that logged in, so that
// none of them logs in again.
//
// It listens on a Unix-domain socket (keep/place.h), takes connections only
// from processes of its own user, and tells two kinds of them apart by their
// first bytes (keep/control.h): control requests (is this the kept
// connection to a login, keep it longer, end it), and the database client's
// own connections. Each database connection gets a channel to the device's
// database of its own, so that the commands' cursors never mix: a channel
// that the last command left with all its turns done (keep/wire.h) serves
// the next, else a new one is opened. The keeper answers each connection's
// opening handshake itself with the device's answer to its own greeting,
// which it sent when the channel was new: a command's first message to the
// device is its question.
//
// One thread serves everything, without blocking on any one connection: a
// command that stops reading holds up only its own channel.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "ssh/endpoint.h"
#include "ssh/session.h"

namespace keep {

struct KeeperSettings {
  std::string target;            // user@host:port of the login kept
  std::chrono::seconds keepFor;  // after the last use; 0: until ended
  std::string socketPath;        // where listener is bound
  ssh::Endpoint remote;          // the device's database, as the device sees it
};

// Serves commands through session, whose open channel (to settings.remote)
// it greets first, until the keeper ends: once no command has used it for
// settings.keepFor, on an end request, when stop becomes readable (the
// signal handler's pipe), or when the device ends the SSH connection. Then
// removes the socket, if it is still the one it bound, and ends the SSH
// connection. listener is the listening socket bound at settings.socketPath.
void ServeKept(std::unique_ptr<ssh::Session> session, int listener, const KeeperSettings& settings,
               int stop);

}  // namespace keep
