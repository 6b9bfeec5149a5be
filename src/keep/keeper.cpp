#include "keep/keeper.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "base/readiness.h"
#include "base/system_calls.h"
#include "keep/channel_pool.h"
#include "keep/command_socket.h"
#include "keep/control.h"
#include "keep/relay.h"

namespace keep {
namespace {

using Clock = std::chrono::steady_clock;

// Longer is kept as long as this: a century, far below where the clock's
// nanoseconds would overflow.
constexpr std::chrono::seconds kLongestKeep = std::chrono::hours(24 * 366 * 100);
// How often, at the least, the keeper looks at the time and at its socket.
constexpr int kLongestWaitMs = 1000;

std::optional<ino_t> SocketInode(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_ino;
}

// A connection to the keeper's socket whose first bytes have not told yet
// what it is, or one that asks a control request.
struct Caller {
  enum class Stage {
    kUnsorted,  // fewer bytes than a control request's first have come
    kAsking,    // a control request: its line, then its answer
    kAnswered,  // the answer goes out, then the end
    kGone,      // the caller closed its connection, or it failed
  };

  explicit Caller(CommandSocket connection) : socket(std::move(connection)) {}

  // A control request is one line; no caller holds more than kMostHeld in
  // the keeper.
  bool WantsInput() const {
    if (stage != Stage::kUnsorted && stage != Stage::kAsking) return false;
    const std::string& in = socket.received();
    return in.size() < kMostHeld && (stage != Stage::kAsking || in.find('\n') == std::string::npos);
  }
  bool Finished() const {
    return stage == Stage::kGone || (stage == Stage::kAnswered && socket.held() == 0);
  }

  CommandSocket socket;
  Stage stage = Stage::kUnsorted;
};

class Keeper {
 public:
  Keeper(std::unique_ptr<ssh::DeviceConnection> device, Descriptor listener,
         const KeptConnection& kept, int stop)
      : device_(std::move(device)),
        pool_(*device_, kept.remote),
        listener_(std::move(listener)),
        kept_(kept),
        stop_(stop),
        keepFor_(std::min(kept.keepFor, kLongestKeep)),
        socketInode_(SocketInode(kept.socketPath)) {
    (void)SetNonBlocking(listener_.get());
  }

  void Run() {
    while (!ending_) {
      if (!Pass()) Wait();
      CheckEnd();
    }
    Finish();
  }

 private:
  // One round over everything; true when anything moved.
  bool Pass() {
    const std::uint64_t before = device_->BytesReceived();
    bool progress = Accept();
    progress |= StepCallers();
    for (Relay& relay : relays_) progress |= relay.Step(pool_);
    progress |= pool_.Tend();
    progress |= Retire();
    // Bytes taken from the SSH socket may have left a packet half read; the
    // rest may be waiting already.
    return progress || device_->BytesReceived() != before;
  }

  bool Accept() {
    bool progress = false;
    for (;;) {
      Descriptor connection(system_calls::AcceptConnection(listener_.get()));
      if (!connection.valid()) return progress;
      progress = true;
      // Only processes of the keeper's own user may use the connection.
      if (system_calls::PeerUserId(connection.get()) != static_cast<long>(::geteuid())) continue;
      (void)SetNonBlocking(connection.get());
      callers_.emplace_back(CommandSocket(std::move(connection)));
      lastUse_ = Clock::now();
    }
  }

  // Reads from each caller, tells a database client's connection from a
  // control request by its first bytes (the client's goes on as a relay),
  // answers the requests.
  bool StepCallers() {
    bool progress = false;
    for (auto it = callers_.begin(); it != callers_.end();) {
      Caller& caller = *it;
      if (caller.WantsInput()) {
        const CommandSocket::Moved received = caller.socket.Receive();
        progress |= received != CommandSocket::Moved::kNothing;
        if (received == CommandSocket::Moved::kEnded) caller.stage = Caller::Stage::kGone;
      }
      const std::string& in = caller.socket.received();
      if (caller.stage == Caller::Stage::kUnsorted && in.size() >= kControlMagic.size()) {
        progress = true;
        if (!in.starts_with(kControlMagic)) {
          relays_.emplace_back(std::move(caller.socket));
          it = callers_.erase(it);
          continue;
        }
        caller.stage = Caller::Stage::kAsking;
      }
      if (caller.stage == Caller::Stage::kAsking) progress |= Answer(caller);
      if (caller.stage != Caller::Stage::kGone) {
        const CommandSocket::Moved sent = caller.socket.Send();
        progress |= sent != CommandSocket::Moved::kNothing;
        if (sent == CommandSocket::Moved::kEnded) caller.stage = Caller::Stage::kGone;
      }
      ++it;
    }
    return progress;
  }

  // Answers caller's control line once it has come whole.
  bool Answer(Caller& caller) {
    std::string& in = caller.socket.received();
    const std::size_t end = in.find('\n');
    if (end == std::string::npos) {
      if (in.size() > kLongestControlLine) caller.stage = Caller::Stage::kGone;
      return false;
    }
    std::optional<ControlRequest> request = ParseRequest(std::string_view(in).substr(0, end));
    ControlAnswer answer;
    if (!request) {
      answer.why = "not a request this keeper knows";
    } else if (request->verb != ControlRequest::Verb::kEndAny && request->target != kept_.target) {
      answer.why = "this keeps " + kept_.target;
    } else if (pool_.failure()) {
      answer.why = *pool_.failure();
    } else if (!pool_.hello()) {
      return false;  // answered once the first greeting is done
    } else {
      answer = Act(*request);
    }
    caller.socket.Queue(FormatAnswer(answer));
    caller.stage = Caller::Stage::kAnswered;
    in.clear();
    return true;
  }

  ControlAnswer Act(const ControlRequest& request) {
    switch (request.verb) {
      case ControlRequest::Verb::kExtend:
        keepFor_ = std::min(std::chrono::seconds(request.seconds), kLongestKeep);
        lastUse_ = Clock::now();
        break;
      case ControlRequest::Verb::kEnd:
      case ControlRequest::Verb::kEndAny:
        endRequested_ = true;
        break;
      case ControlRequest::Verb::kProbe:
        break;
    }
    return ControlAnswer{true, kept_.target, keepFor_.count(), ""};
  }

  // Closes the connections that are done with.
  bool Retire() {
    const std::size_t before = callers_.size() + relays_.size();
    callers_.remove_if([](const Caller& caller) { return caller.Finished(); });
    relays_.remove_if([](const Relay& relay) { return relay.Finished(); });
    if (callers_.size() + relays_.size() == before) return false;
    lastUse_ = Clock::now();
    return true;
  }

  void CheckEnd() {
    if (endRequested_ && AllAnswered()) ending_ = true;
    if (pool_.failure() && AllAnswered()) ending_ = true;
    if (!device_->Alive()) ending_ = true;
    if (keepFor_.count() > 0 && callers_.empty() && relays_.empty() &&
        Clock::now() - lastUse_ >= keepFor_) {
      ending_ = true;
    }
    const auto now = Clock::now();
    if (now - lastSocketCheck_ >= std::chrono::seconds(1)) {
      lastSocketCheck_ = now;
      // Someone removed or replaced the socket: no command can reach this
      // keeper any more.
      if (SocketInode(kept_.socketPath) != socketInode_) ending_ = true;
    }
  }

  // Whether every control request has its answer written.
  bool AllAnswered() const {
    return std::all_of(callers_.begin(), callers_.end(),
                       [](const Caller& caller) { return caller.Finished(); });
  }

  void Wait() {
    std::vector<pollfd> fds;
    fds.push_back({stop_, POLLIN, 0});
    fds.push_back({listener_.get(), POLLIN, 0});
    const int sshSocket = device_->fd();
    // See ssh/pump.cpp: the server's short answers would otherwise wait for
    // a delayed acknowledgement.
    system_calls::AcknowledgeAtOnce(sshSocket);
    fds.push_back({sshSocket, POLLIN, 0});
    for (const Caller& caller : callers_) {
      short events = 0;
      if (caller.WantsInput()) events |= POLLIN;
      if (caller.socket.held() > 0) events |= POLLOUT;
      fds.push_back({caller.socket.fd(), events, 0});
    }
    for (const Relay& relay : relays_) fds.push_back({relay.fd(), relay.Events(), 0});
    if (::poll(fds.data(), fds.size(), kLongestWaitMs) > 0 && (fds[0].revents & POLLIN) != 0) {
      ending_ = true;
    }
  }

  void Finish() {
    // The socket goes first: a command that learns of the end from its
    // connection and then asks finds no keeper.
    (void)listener_.Close();
    if (socketInode_ && SocketInode(kept_.socketPath) == socketInode_) {
      ::unlink(kept_.socketPath.c_str());
    }
    // Answers already written out stay readable by their commands.
    callers_.clear();
    relays_.clear();
  }

  // The pool's channels go before the connection they belong to.
  std::unique_ptr<ssh::DeviceConnection> device_;
  ChannelPool pool_;
  Descriptor listener_;
  KeptConnection kept_;
  int stop_;
  std::chrono::seconds keepFor_;
  std::optional<ino_t> socketInode_;

  std::list<Caller> callers_;
  std::list<Relay> relays_;

  Clock::time_point lastUse_ = Clock::now();
  Clock::time_point lastSocketCheck_ = Clock::now();
  bool endRequested_ = false;
  bool ending_ = false;
};

}  // namespace

void ServeKept(std::unique_ptr<ssh::DeviceConnection> device, Descriptor listener,
               const KeptConnection& kept, int stop) {
  Keeper(std::move(device), std::move(listener), kept, stop).Run();
}

}  // namespace keep
