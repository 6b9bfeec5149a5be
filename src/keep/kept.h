// How a command finds, extends and ends the kept connection to a login
// (user@host:port): by asking the keeper at that login's socket
// (keep/control.h). Everything here is local: no question reaches the
// device.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "keep/control.h"
#include "keep/kept_connection.h"

namespace keep {

// How long a command waits for a keeper's answer: a live keeper answers
// at once.
constexpr std::chrono::milliseconds kAnswerLimit{2000};

// The kept connection to target: its socket answers and keeps that login.
// nullopt when there is none: no directory or socket, a keeper that does
// not answer within limit or keeps another login, or a stale socket (one
// that nobody listens on any more, which is removed). Fails when the
// directory or the socket may not be used (keep/place.h), naming it.
Result<std::optional<KeptConnection>> FindKept(std::string_view target,
                                               std::chrono::milliseconds limit = kAnswerLimit);

// Asks the kept connection to target to stay for keepFor after its last use
// from now on; nullopt when there is none.
Result<std::optional<KeptConnection>> ExtendKept(std::string_view target,
                                                 std::chrono::seconds keepFor);

// Ends the kept connection to target; nullopt when there was none.
Result<std::optional<KeptConnection>> EndKept(std::string_view target);

// Waits up to limit for the keeper just started at socketPath to answer
// for target; fails with its words when it has nothing to offer (the device's
// database did not answer its greeting), or when it did not answer.
Result<KeptConnection> AwaitKept(const std::string& socketPath, std::string_view target,
                                 std::chrono::milliseconds limit);

// Ends every kept connection of this user; those it ended.
Result<std::vector<KeptConnection>> EndAllKept();

}  // namespace keep
