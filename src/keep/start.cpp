#include "keep/start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/descriptor.h"
#include "base/posix_error.h"
#include "base/readiness.h"
#include "base/signals_held.h"
#include "base/system_calls.h"
#include "keep/keeper.h"
#include "keep/kept.h"
#include "keep/place.h"

namespace keep {
namespace {

// How long the starter waits for the new keeper to greet the device's
// database: the greeting's own limit, and some.
constexpr std::chrono::milliseconds kGreetingWait{15000};

// The write end of the keeper's stop pipe: all that its SIGTERM handler
// may touch.
int stopPipe = -1;

void OnStop(int) {
  const char byte = 1;
  (void)!::write(stopPipe, &byte, 1);
}

// A listening socket bound at path, which only this user may use.
Result<int> Listen(const std::string& path) {
  const int fd = system_calls::OpenSocket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return PosixError("cannot make a socket", errno);
  sockaddr_un address{};
  if (!LocalSocketAddress(path, address)) {
    ::close(fd);
    return PosixError("cannot listen at " + path, ENAMETOOLONG);
  }
  const mode_t previous = ::umask(077);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  ::umask(previous);
  if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return PosixError("cannot listen at " + path, bound != 0 ? error : errno);
  }
  return fd;
}

// Gives the socket bound at fresh its lasting name path, unless a keeper
// for target already answers there (then that one). A name that nobody
// answers at is taken over.
Result<std::optional<KeptConnection>> Publish(const std::string& fresh, const std::string& path,
                                              const std::string& target) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::link(fresh.c_str(), path.c_str()) == 0) return std::optional<KeptConnection>();
    if (errno != EEXIST) break;
    Result<std::optional<KeptConnection>> kept = FindKept(target);
    if (!kept.ok()) return kept.status();
    if (kept.value()) return kept;
    ::unlink(path.c_str());
  }
  return Status::Error("cannot make the kept-connection socket " + path + ": " +
                       std::strerror(errno));
}

// The child's whole life: detached from the command's terminal, streams and
// descriptors, then the keeper.
[[noreturn]] void BecomeKeeper(std::unique_ptr<ssh::Session> session, int listener,
                               const KeptConnection& kept, ProcessImage* image,
                               const std::function<void()>& forgetSecrets) {
  ::setsid();
  int stop[2] = {-1, -1};
  if (::pipe(stop) != 0) std::_Exit(1);
  (void)SetNonBlocking(stop[1]);
  stopPipe = stop[1];
  for (int ignored : {SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
    (void)::signal(ignored, SIG_IGN);
  }
  (void)::signal(SIGTERM, OnStop);
  const int nothing = ::open("/dev/null", O_RDWR);
  for (int stream : {0, 1, 2}) ::dup2(nothing, stream);
  std::vector<int> staying = {0, 1, 2, session->fd(), listener, stop[0], stop[1]};
  std::sort(staying.begin(), staying.end());
  system_calls::CloseDescriptorsExcept(staying);
  (void)!::chdir("/");
  // Listening again makes the keeper the one the system names to whoever
  // connects (SO_PEERCRED): it was this process's parent that began.
  (void)::listen(listener, SOMAXCONN);
  if (forgetSecrets) forgetSecrets();
  if (image != nullptr) image->Retitle("lanscry: keeping the connection to " + kept.target);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ServeKept(std::move(session), Descriptor(listener), kept, stop[0]);
  std::_Exit(0);
}

}  // namespace

Started StartKeeper(std::unique_ptr<ssh::Session>& session, const KeptConnection& request,
                    ProcessImage* image, const std::function<void()>& forgetSecrets) {
  Started started;
  const std::string directory = KeepDirectory();
  if (Status made = MakeDirectory(directory); !made.ok()) return {made, std::nullopt, false};
  Result<std::string> path = SocketPath(directory, request.target);
  if (!path.ok()) return {path.status(), std::nullopt, false};
  const std::string fresh = directory + "/.new-" + std::to_string(::getpid());
  ::unlink(fresh.c_str());
  Result<int> listener = Listen(fresh);
  if (!listener.ok()) return {listener.status(), std::nullopt, false};
  Result<std::optional<KeptConnection>> other = Publish(fresh, path.value(), request.target);
  ::unlink(fresh.c_str());
  if (!other.ok() || other.value()) {
    ::close(listener.value());
    if (!other.ok()) return {other.status(), std::nullopt, false};
    return {Status::Ok(), other.value(), false};
  }
  KeptConnection kept = request;
  kept.socketPath = path.value();
  pid_t child;
  {
    // Until the child has its own session and handlers, a Ctrl-C at the
    // terminal must not reach it.
    SignalsHeld held;
    child = ::fork();
    if (child == 0) {
      BecomeKeeper(std::move(session), listener.value(), kept, image, forgetSecrets);
    }
  }
  ::close(listener.value());
  if (child < 0) {
    ::unlink(path.value().c_str());
    return {Status::Error(std::string("cannot start the keeper: ") + std::strerror(errno)),
            std::nullopt, false};
  }
  ssh::Session::LetGo(std::move(session));
  Result<KeptConnection> answered = AwaitKept(path.value(), request.target, kGreetingWait);
  if (!answered.ok()) return {answered.status(), std::nullopt, true};
  return {Status::Ok(), answered.value(), true};
}

}  // namespace keep
