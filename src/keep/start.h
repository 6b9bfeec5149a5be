// Leaving a keeper behind: the process that logged in hands its SSH
// connection to a child of its own, which keeps it for the commands that
// come after (keep/keeper.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/process_image.h"
#include "base/status.h"
#include "keep/kept_connection.h"
#include "ssh/session.h"

namespace keep {

// Binds the socket for request.target in the kept-connection directory
// (made if missing; refused if unsafe), then forks: the child becomes the
// keeper, with session (logged in, its channel to the database open) and
// the socket; this process lets its copy of session go and returns once
// the keeper answers (it has greeted the device's database), with where it
// listens. request's socketPath is not read: the keeper's socket is the
// one for its target.
//
// The keeper is detached: a session of its own, standard streams on
// /dev/null, no other descriptor of this process, SIGTERM ending it and
// the signals of a terminal ignored. image is overwritten with a title
// naming the login, and forgetSecrets runs in it, so that no password
// given to this process stays visible or kept there.
//
// Fails before forking, with session untouched (still this process's to
// use), when the socket cannot be made; afterwards with the keeper's words
// when it could not greet the database (session is then gone). A keeper
// that another command started for the same login meanwhile is used
// instead (session untouched).
struct Started {
  Status status = Status::Ok();
  std::optional<KeptConnection> kept;  // when status is ok
  bool sessionKept = false;            // whether session went to a keeper
};
Started StartKeeper(std::unique_ptr<ssh::Session>& session, const KeptConnection& request,
                    ProcessImage* image, const std::function<void()>& forgetSecrets);

}  // namespace keep
