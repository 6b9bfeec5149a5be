// Where a kept connection's socket lives: $XDG_RUNTIME_DIR/lanscry/ (the
// session's own directory, which the system empties at logout), or
// ~/.lanscry/ where the system sets no such directory; made mode 0700. A
// directory or socket that someone else owns, or that others may enter, is
// refused, never used: whoever could put a socket there could answer the
// commands' questions in the device's name.
//
// The socket's name is a fixed-length digest of the login it keeps
// (user@host:port), so it fits the system's limit on socket paths for any
// address; the keeper says which login it keeps, so two logins whose names
// happened to share a digest are never mixed up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace keep {

// The directory for this user's kept connections (not checked, not made).
std::string KeepDirectory();

// Whether directory exists and is safe to use: true; false when it does not
// exist; an error naming it when it exists but is not safe.
Result<bool> CheckDirectory(const std::string& directory);

// Makes directory (mode 0700) unless it exists, then checks it.
Status MakeDirectory(const std::string& directory);

// The socket path for target in directory; fails when it would not fit the
// system's limit on socket paths.
Result<std::string> SocketPath(const std::string& directory, std::string_view target);

// Whether the socket at path may be used: nullopt when it is the current
// user's socket and nobody else may use it; otherwise why not.
std::optional<std::string> SocketRefusal(const std::string& path);

// The name every kept connection's socket has: a digest and ".sock".
bool IsSocketName(std::string_view name);

}  // namespace keep
