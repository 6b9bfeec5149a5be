// The root command's persistent pre-run step: the database connection that
// the commands talking to the device run inside, and how the connection
// commands (connect, disconnect) and completion reach the same device.
//
// The login (user@host:port, ~/.ssh/config applied) is worked out from
// files alone (DeviceLogin). ReachDevice then decides, once, how a command
// reaches the device (cmd/device_link.h): through the kept connection of
// that login when one answers (keep/kept.h), no login, nobody asked;
// otherwise through an SSH tunnel of its own to the device's database port
// (logging to standard error only under --debug), logged in on this thread
// (asking at the terminal, when there is one, for a missing password or
// about a new host key); with SSH_KEEP set (UDM_SSH_KEEP), or for connect,
// that login is handed to a keeper first and used through it. Every failure
// to reach the device comes back as Status::Unreachable with its cause.
// Other commands get no connection.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/status.h"
#include "cli/command.h"
#include "cmd/device_link.h"
#include "cmd/program.h"
#include "keep/kept.h"
#include "ssh/login.h"

namespace cmd {

// Opens the link to the device and the database over it, when command
// talks to the device.
Status PreRun(Program& program, const cli::Command& command);

// The login the configured address names, ~/.ssh/config applied. Reads
// files only: no connection, no prompt.
Result<ssh::Login> DeviceLogin(const Program& program);

// The ways a command may reach the device.
enum class Reach {
  kKeptOnly,  // only through a kept connection: never logs in (completion)
  kKeep,      // through the kept connection (kept keepFor longer from now),
              // else a new login left to a keeper for keepFor (connect)
  kCommand,   // through the kept connection, else a new login left to a
              // keeper when UDM_SSH_KEEP says so, else a tunnel of its own
};

// The link to login the way how allows; no value only for kKeptOnly when no
// keeper keeps it. A keeper has findLimit to answer. A kept-connection
// directory that may not be used fails kKeep (naming it), is passed by with
// a warning for kCommand, and gives no value for kKeptOnly.
Result<std::optional<DeviceLink>> ReachDevice(
    Program& program, const ssh::Login& login, Reach how,
    std::optional<std::chrono::seconds> keepFor = std::nullopt,
    std::chrono::milliseconds findLimit = keep::kAnswerLimit);

// Writes line, what the connection commands have to say (not a result),
// to standard error.
Status Tell(const std::string& line);

}  // namespace cmd
