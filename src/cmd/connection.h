// The root command's persistent pre-run step: the database connection that
// the commands talking to the device run inside, and the login the
// connection commands (connect, disconnect) share with it.
//
// PreRun, for such a command, reads SSH_ADDRESS and SSH_PASSWORD from
// program.registry and applies the user's ~/.ssh/config to the address.
// When a kept connection to that login answers (keep/kept.h), the database
// client goes through it: no login, nobody asked. Otherwise it starts an
// SSH tunnel to the device's database port (logging to standard error only
// under --debug), logs in and opens the channel on this thread (asking at
// the terminal, when there is one, for a missing password or about a new
// host key), and points program.mongoClient at the tunnel; with SSH_KEEP
// set (UDM_SSH_KEEP), it hands that login to a keeper first and goes
// through it. Every failure to reach the device comes back as
// Status::Unreachable with its cause. Other commands get no connection.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "cli/command.h"
#include "cmd/program.h"
#include "db/client.h"
#include "keep/kept.h"
#include "ssh/tunnel.h"

namespace cmd {

// Opens the tunnel to the device and connects the database client, when
// command talks to the device.
Status PreRun(Program& program, const cli::Command& command);

// A tunnel to the device's database for the configured address and password,
// with ~/.ssh/config applied, who to ask at the terminal and, under --debug,
// its log; nothing is dialled yet.
Result<std::shared_ptr<ssh::SSHTunnel>> NewDeviceTunnel(Program& program);

// The login a tunnel makes, as kept connections are named: user@host:port.
std::string LoginOf(const ssh::SSHTunnel& tunnel);

// Logs in on this thread through tunnel (as every command does: same
// prompts, checks, errors) and leaves that login to a keeper, which keeps
// it for keepFor after its last use (0: until disconnected).
Result<keep::KeptConnection> KeepLogin(Program& program, ssh::SSHTunnel& tunnel,
                                       std::chrono::seconds keepFor);

// A database client for a kept connection's socket; with limit, every wait
// of the client (connecting, its greeting, each reply) ends within it.
std::unique_ptr<db::Client> KeptClient(const std::string& socketPath,
                                       std::optional<std::chrono::milliseconds> limit);

// Writes line, what the connection commands have to say (not a result),
// to standard error.
Status Tell(const std::string& line);

}  // namespace cmd
