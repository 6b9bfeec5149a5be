// Pump: copies bytes both ways between a local socket and a session's
// channel.
//
// Both directions run on the calling thread, so the libssh session is never
// used from two threads. Each direction ends on its own: end of data from the
// socket sends EOF on the channel, EOF from the channel shuts down the
// socket's sending side. Returns once both directions have ended.
#pragma once

#include <functional>
#include <string>

#include "ssh/session.h"

namespace ssh {

// Which end of a direction failed: the local client's socket, or the channel
// to the device (the SSH connection itself, when it dies).
enum class CopySide { kClient, kDevice };

// Called with the failed side and the error's text when reading or writing
// fails in a direction; that direction then ends and the other goes on. A
// failure on the device's side is reported before the client's socket is
// shut, so whoever learns of the end from the client can already know why.
using CopyFailed = std::function<void(CopySide side, const std::string& error)>;

void Pump(const Session& session, int socket, const CopyFailed& copyFailed);

}  // namespace ssh
