/*
 * Asks keepers one question each over their Unix-domain sockets and turns what comes back into a
 * KeptConnection, nothing, or an error. A question about one login goes through AskKeeperOf:
 * SocketOf vets the directory and socket, AskAt sends the request with Ask and clears away a dead
 * socket, and the login in the answer is compared with the one asked for. AwaitKept calls Ask
 * directly because it passes on the keeper's reason for declining, which AskAt drops. EndAllKept
 * walks the directory instead, since it knows no logins beforehand.
 */
#include "keep/kept.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/descriptor.h"
#include "base/readiness.h"
#include "base/system_calls.h"
#include "keep/place.h"

namespace keep {
namespace {

using Clock = std::chrono::steady_clock;

// What asking the keeper at a socket came to.
struct Asked {
  // Connect uses kAnswered for a connection made; Ask returns it only once a whole line has been
  // parsed.
  enum class Outcome { kAnswered, kNoSocket, kNobodyListens, kNoAnswer };
  Outcome outcome = Outcome::kNoAnswer;
  ControlAnswer answer;
};

// Waits until fd is ready for events or the deadline has passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  return WaitReady(fd, events, deadline) == Readiness::kReady;
}

Asked::Outcome Connect(int fd, const std::string& path, Clock::time_point deadline) {
  sockaddr_un address{};
  if (!LocalSocketAddress(path, address)) return Asked::Outcome::kNoSocket;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return Asked::Outcome::kAnswered;
  }
  if (errno == ENOENT) return Asked::Outcome::kNoSocket;
  // Nothing but this refusal lets AskAt unlink the socket, so a keeper that is merely slow or busy
  // keeps its name.
  if (errno == ECONNREFUSED) return Asked::Outcome::kNobodyListens;
  // A keeper whose queue of connections is full.
  if ((errno == EAGAIN || errno == EINPROGRESS) && WaitFor(fd, POLLOUT, deadline)) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
      return Asked::Outcome::kAnswered;
    }
  }
  return Asked::Outcome::kNoAnswer;
}

// One request to the keeper at path, and its one-line answer.
Asked Ask(const std::string& path, const ControlRequest& request, std::chrono::milliseconds limit) {
  // One deadline covers connecting and the whole answer, so an answer that trickles in cannot
  // stretch the wait beyond limit.
  const auto deadline = Clock::now() + limit;
  Asked asked;
  Descriptor socket(system_calls::OpenSocket(AF_UNIX, SOCK_STREAM, 0));
  if (!socket.valid()) return asked;
  (void)SetNonBlocking(socket.get());
  asked.outcome = Connect(socket.get(), path, deadline);
  if (asked.outcome != Asked::Outcome::kAnswered) return asked;
  // From here each early return means a keeper that took the connection but gave no usable answer.
  asked.outcome = Asked::Outcome::kNoAnswer;
  const std::string line = FormatRequest(request);
  // The socket does not block, so a line that does not go out in one send counts as no answer; the
  // rest is not retried.
  if (system_calls::SendWithoutSignal(socket.get(), line.data(), line.size()) !=
      static_cast<ssize_t>(line.size())) {
    return asked;
  }
  std::string answer;
  // The size is tested before each read, so a peer that sends no newline is dropped once it has
  // passed kLongestControlLine, by at most one buffer of 512 bytes.
  while (answer.find('\n') == std::string::npos && answer.size() <= kLongestControlLine) {
    if (!WaitFor(socket.get(), POLLIN, deadline)) return asked;
    char buffer[512];
    const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (n == 0) return asked;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return asked;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t end = answer.find('\n');
  if (end == std::string::npos) return asked;
  std::optional<ControlAnswer> parsed = ParseAnswer(std::string_view(answer).substr(0, end));
  if (!parsed) return asked;
  asked.outcome = Asked::Outcome::kAnswered;
  asked.answer = std::move(*parsed);
  return asked;
}

// The keeper's answer to request at path, nullopt when no keeper answered
// for it; a socket nobody listens on is removed.
std::optional<ControlAnswer> AskAt(const std::string& path, const ControlRequest& request,
                                   std::chrono::milliseconds limit) {
  Asked asked = Ask(path, request, limit);
  if (asked.outcome == Asked::Outcome::kNobodyListens) ::unlink(path.c_str());
  if (asked.outcome != Asked::Outcome::kAnswered || !asked.answer.ok) return std::nullopt;
  return asked.answer;
}

// The kept connection that the keeper at socketPath says it is.
KeptConnection Answered(const ControlAnswer& answer, const std::string& socketPath) {
  KeptConnection kept;
  kept.target = answer.target;
  kept.keepFor = std::chrono::seconds(answer.seconds);
  kept.socketPath = socketPath;
  return kept;
}

// The socket path for target when a usable socket is there; nullopt when
// there is no directory or socket.
Result<std::optional<std::string>> SocketOf(std::string_view target) {
  const std::string directory = KeepDirectory();
  Result<bool> exists = CheckDirectory(directory);
  if (!exists.ok()) return exists.status();
  if (!exists.value()) return std::optional<std::string>();
  Result<std::string> path = SocketPath(directory, target);
  if (!path.ok()) return path.status();
  struct stat status {};
  // SocketRefusal would report a missing socket as a reason to refuse, so absence is settled first
  // and comes back as nullopt rather than an error.
  if (::lstat(path.value().c_str(), &status) != 0) return std::optional<std::string>();
  if (std::optional<std::string> why = SocketRefusal(path.value())) {
    return Status::Error("refusing the kept-connection socket " + path.value() + ": " + *why);
  }
  return std::optional<std::string>(path.value());
}

Result<std::optional<KeptConnection>> AskKeeperOf(std::string_view target,
                                                  const ControlRequest& request,
                                                  std::chrono::milliseconds limit) {
  Result<std::optional<std::string>> path = SocketOf(target);
  if (!path.ok()) return path.status();
  if (!path.value()) return std::optional<KeptConnection>();
  std::optional<ControlAnswer> answer = AskAt(*path.value(), request, limit);
  // A keeper for another login whose name shares the digest is not this one.
  if (!answer || answer->target != target) return std::optional<KeptConnection>();
  return std::optional<KeptConnection>(Answered(*answer, *path.value()));
}

}  // namespace

Result<std::optional<KeptConnection>> FindKept(std::string_view target,
                                               std::chrono::milliseconds limit) {
  return AskKeeperOf(target, {ControlRequest::Verb::kProbe, std::string(target), 0}, limit);
}

Result<std::optional<KeptConnection>> ExtendKept(std::string_view target,
                                                 std::chrono::seconds keepFor) {
  return AskKeeperOf(target, {ControlRequest::Verb::kExtend, std::string(target), keepFor.count()},
                     kAnswerLimit);
}

Result<std::optional<KeptConnection>> EndKept(std::string_view target) {
  return AskKeeperOf(target, {ControlRequest::Verb::kEnd, std::string(target), 0}, kAnswerLimit);
}

// StartKeeper calls this when the socket is already listening, so a connection can queue before
// the child serves it; the wait is for the answer itself. The path is the one the caller has just
// published, so neither the directory nor the login in the answer is checked again, and a socket
// that refuses is left in place.
Result<KeptConnection> AwaitKept(const std::string& socketPath, std::string_view target,
                                 std::chrono::milliseconds limit) {
  Asked asked = Ask(socketPath, {ControlRequest::Verb::kProbe, std::string(target), 0}, limit);
  if (asked.outcome != Asked::Outcome::kAnswered) {
    return Status::Error("the kept connection did not start: its keeper did not answer");
  }
  if (!asked.answer.ok) return Status::Error(asked.answer.why);
  return Answered(asked.answer, socketPath);
}

Result<std::vector<KeptConnection>> EndAllKept() {
  std::vector<KeptConnection> ended;
  const std::string directory = KeepDirectory();
  Result<bool> exists = CheckDirectory(directory);
  if (!exists.ok()) return exists.status();
  if (!exists.value()) return ended;
  struct Closer {
    void operator()(DIR* entries) const { ::closedir(entries); }
  };
  std::unique_ptr<DIR, Closer> entries(::opendir(directory.c_str()));
  if (!entries) {
    return Status::Error("cannot read the kept-connection directory " + directory + ": " +
                         std::strerror(errno));
  }
  while (const dirent* entry = ::readdir(entries.get())) {
    // Passes over ".", ".." and the ".new-" names that StartKeeper binds before publishing.
    if (!IsSocketName(entry->d_name)) continue;
    const std::string path = directory + "/" + entry->d_name;
    // One socket that may not be used is skipped, so it does not stop the others from being ended.
    if (SocketRefusal(path)) continue;
    // The file name holds just a digest, from which no login can be read, so the request names
    // none and the login is taken from the answer. Keepers are asked in turn: three that stay
    // silent take 3 times 2000 ms, six seconds.
    if (std::optional<ControlAnswer> answer =
            AskAt(path, {ControlRequest::Verb::kEndAny, "", 0}, kAnswerLimit)) {
      ended.push_back(Answered(*answer, path));
    }
  }
  // readdir gives entries in no fixed order; sorting by login gives callers a steady one.
  std::sort(ended.begin(), ended.end(),
            [](const KeptConnection& a, const KeptConnection& b) { return a.target < b.target; });
  return ended;
}

}  // namespace keep
