#include "keep/keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <optional>
#include <vector>

#include "base/readiness.h"
#include "base/system_calls.h"
#include "keep/control.h"
#include "keep/wire.h"

namespace keep {
namespace {

using Clock = std::chrono::steady_clock;

// What is read at a time, from a command or a channel.
constexpr std::size_t kReadBlock = 256 * 1024;
// What a connection may hold each way before the keeper stops reading from
// its source: a command that does not read holds up its own channel (the
// device's window for it fills), never the others.
constexpr std::size_t kMostHeld = 4 << 20;
// Channels kept open, greeted and unused, for the next commands.
constexpr std::size_t kMostIdleChannels = 2;
// How long the device's database has to answer a greeting.
constexpr auto kGreetingLimit = std::chrono::seconds(10);
// Longer is kept as long as this: a century, far below where the clock's
// nanoseconds would overflow.
constexpr std::chrono::seconds kLongestKeep = std::chrono::hours(24 * 366 * 100);
// How often, at the least, the keeper looks at the time and at its socket.
constexpr int kLongestWaitMs = 1000;

void NonBlocking(int fd) {
  (void)SetNonBlocking(fd);
}

std::optional<ino_t> InodeOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status.st_ino;
}

// A channel to the device's database being made ready for commands: opened
// (when new) and greeted.
struct Spare {
  std::unique_ptr<ssh::Channel> channel;
  bool open = false;
  std::string greeting;  // still to send
  std::int32_t greetingId = 0;
  std::string answer;  // received so far
  Clock::time_point began = Clock::now();
};

// One connection to the keeper's socket.
struct Link {
  enum class Kind { kUnknown, kControl, kDatabase };

  explicit Link(int socket) : fd(socket) {}

  int fd;
  Kind kind = Kind::kUnknown;
  std::string in;   // from the command, not yet passed on
  std::string out;  // for the command, not yet written
  std::size_t outSent = 0;
  bool commandEnded = false;   // closed, or its socket failed
  bool closeWhenSent = false;  // nothing more comes for it
  bool greeted = false;        // its opening handshake was dealt with
  std::unique_ptr<ssh::Channel> channel;
  bool channelOpen = false;
  Turns turns;

  std::size_t held() const { return out.size() - outSent; }
  // Whether more from the command is welcome now: a control request is one
  // line, and a command holds no more than kMostHeld in the keeper.
  bool wantsInput() const {
    if (commandEnded || closeWhenSent || in.size() >= kMostHeld) return false;
    return kind != Kind::kControl || in.find('\n') == std::string::npos;
  }
  bool finished() const { return commandEnded || (closeWhenSent && held() == 0); }
};

class Keeper {
 public:
  Keeper(std::unique_ptr<ssh::Session> session, int listener, const KeeperSettings& settings,
         int stop)
      : session_(std::move(session)), listener_(listener), settings_(settings), stop_(stop) {
    keepFor_ = std::min(settings.keepFor, kLongestKeep);
    socketInode_ = InodeOf(settings.socketPath);
    Spare first;
    first.channel = session_->TakeChannel();
    first.open = true;
    first.greetingId = nextRequestId_++;
    first.greeting = wire::Greeting(first.greetingId);
    spares_.push_back(std::move(first));
    NonBlocking(listener_);
    ssh_set_counters(session_->session(), &sessionSocket_, nullptr);
  }

  ~Keeper() { ssh_set_counters(session_->session(), nullptr, nullptr); }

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
    const std::uint64_t before = sessionSocket_.in_bytes;
    bool progress = Accept();
    for (Link& link : links_) {
      progress |= ReadCommand(link);
      progress |= Handle(link);
      progress |= PassUp(link);
      progress |= PassDown(link);
      progress |= WriteCommand(link);
    }
    progress |= TendSpares();
    progress |= WatchIdle();
    progress |= Retire();
    // Bytes taken from the SSH socket may have left a packet half read; the
    // rest may be waiting already.
    return progress || sessionSocket_.in_bytes != before;
  }

  bool Accept() {
    bool progress = false;
    for (;;) {
      const int fd = system_calls::AcceptConnection(listener_);
      if (fd < 0) return progress;
      progress = true;
      // Only processes of the keeper's own user may use the connection.
      if (system_calls::PeerUserId(fd) != static_cast<long>(::geteuid())) {
        ::close(fd);
        continue;
      }
      NonBlocking(fd);
      links_.emplace_back(fd);
      lastUse_ = Clock::now();
    }
  }

  bool ReadCommand(Link& link) {
    if (!link.wantsInput()) return false;
    char buffer[16 * 1024];
    const ssize_t n = ::recv(link.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      link.in.append(buffer, static_cast<std::size_t>(n));
      lastUse_ = Clock::now();
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    link.commandEnded = true;
    return true;
  }

  // Decides what kind of connection link is, and answers what the keeper
  // answers itself.
  bool Handle(Link& link) {
    if (link.kind == Link::Kind::kUnknown) {
      if (link.in.size() < kControlMagic.size()) return false;
      link.kind = link.in.starts_with(kControlMagic) ? Link::Kind::kControl : Link::Kind::kDatabase;
      if (link.kind == Link::Kind::kDatabase) Attach(link);
      return true;
    }
    if (link.kind == Link::Kind::kControl) return Control(link);
    return Greet(link);
  }

  bool Control(Link& link) {
    if (link.closeWhenSent) return false;
    const std::size_t end = link.in.find('\n');
    if (end == std::string::npos) {
      if (link.in.size() > kLongestControlLine) link.commandEnded = true;
      return false;
    }
    std::optional<ControlRequest> request = ParseRequest(std::string_view(link.in).substr(0, end));
    ControlAnswer answer;
    if (!request) {
      answer.why = "not a request this keeper knows";
    } else if (request->verb != ControlRequest::Verb::kEndAny &&
               request->target != settings_.target) {
      answer.why = "this keeps " + settings_.target;
    } else if (failure_) {
      answer.why = *failure_;
    } else if (!hello_) {
      return false;  // answered once the first greeting is done
    } else {
      answer = Act(*request);
    }
    link.out += FormatAnswer(answer);
    link.closeWhenSent = true;
    link.in.clear();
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
    return ControlAnswer{true, settings_.target, keepFor_.count(), ""};
  }

  // The opening handshake of a database connection is answered here with
  // the device's answer to the keeper's greeting; anything else goes on.
  bool Greet(Link& link) {
    if (link.greeted) return false;
    std::optional<MessageHeader> header = ReadHeader(link.in);
    if (!header) {
      if (link.in.size() < kHeaderSize) return false;
      link.greeted = true;  // not a message the keeper reads: the device's to answer
      return true;
    }
    const auto length = static_cast<std::size_t>(header->length);
    if (link.in.size() < length) return false;
    const std::string_view first = std::string_view(link.in).substr(0, length);
    if (IsPlainHandshake(first)) {
      if (!hello_) return false;
      link.out += wire::ReplyMessage(header->requestId, *hello_);
      link.in.erase(0, length);
    }
    link.greeted = true;
    return true;
  }

  // Gives link a channel: an idle one, else a new one.
  void Attach(Link& link) {
    if (!idle_.empty()) {
      link.channel = std::move(idle_.back());
      idle_.pop_back();
      link.channelOpen = true;
      // The next command finds one ready, greeted, as this one did.
      if (idle_.empty() && spares_.empty()) StartSpare();
      return;
    }
    std::string error;
    link.channel = ssh::Channel::StartOpening(session_->session(), settings_.remote, &error);
    if (!link.channel) link.commandEnded = true;
  }

  bool PassUp(Link& link) {
    if (!link.channel) return false;
    if (!link.channelOpen) {
      std::string error;
      switch (link.channel->ContinueOpening(&error)) {
        case ssh::Channel::Opening::kPending:
          return false;
        case ssh::Channel::Opening::kFailed:
          // The command learns of it as the end of its connection.
          link.channel.reset();
          link.closeWhenSent = true;
          return true;
        case ssh::Channel::Opening::kOpen:
          link.channelOpen = true;
          break;
      }
    }
    if (!link.greeted || link.in.empty()) return false;
    const long sent = link.channel->WriteSome(link.in.data(), link.in.size());
    if (sent < 0) {
      link.channel.reset();
      link.closeWhenSent = true;
      return true;
    }
    if (sent == 0) return false;
    link.turns.Requested(std::string_view(link.in).substr(0, static_cast<std::size_t>(sent)));
    link.in.erase(0, static_cast<std::size_t>(sent));
    return true;
  }

  bool PassDown(Link& link) {
    if (!link.channel || !link.channelOpen || link.held() >= kMostHeld) return false;
    if (link.outSent == link.out.size()) {
      link.out.clear();
      link.outSent = 0;
    }
    const std::size_t before = link.out.size();
    link.out.resize(before + kReadBlock);
    const long n = link.channel->ReadSome(link.out.data() + before, kReadBlock);
    link.out.resize(before + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n > 0) {
      link.turns.Replied(std::string_view(link.out).substr(before));
      return true;
    }
    if (n == ssh::Channel::kEnded) {
      // The device closed this connection: what it sent still goes out,
      // then the command learns of the end.
      link.channel.reset();
      link.closeWhenSent = true;
      return true;
    }
    return false;
  }

  bool WriteCommand(Link& link) {
    if (link.commandEnded || link.held() == 0) return false;
    const ssize_t n =
        system_calls::SendWithoutSignal(link.fd, link.out.data() + link.outSent, link.held());
    if (n > 0) {
      link.outSent += static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    link.commandEnded = true;
    return true;
  }

  // Ends the connections that are done; a channel whose turns are all done
  // waits for the next command.
  bool Retire() {
    bool progress = false;
    for (auto it = links_.begin(); it != links_.end();) {
      if (!it->finished()) {
        ++it;
        continue;
      }
      Link& link = *it;
      if (link.channel && link.channelOpen && link.greeted && link.in.empty() &&
          link.turns.Settled() && idle_.size() < kMostIdleChannels) {
        idle_.push_back(std::move(link.channel));
      }
      ::close(link.fd);
      it = links_.erase(it);
      lastUse_ = Clock::now();
      progress = true;
    }
    return progress;
  }

  void StartSpare() {
    std::string error;
    Spare spare;
    spare.channel = ssh::Channel::StartOpening(session_->session(), settings_.remote, &error);
    if (!spare.channel) return;
    spare.greetingId = nextRequestId_++;
    spare.greeting = wire::Greeting(spare.greetingId);
    spares_.push_back(std::move(spare));
  }

  bool TendSpares() {
    bool progress = false;
    for (auto it = spares_.begin(); it != spares_.end();) {
      std::optional<bool> done = Tend(*it, progress);
      if (!done) {
        ++it;
        continue;
      }
      if (*done) idle_.push_back(std::move(it->channel));
      it = spares_.erase(it);
      progress = true;
    }
    return progress;
  }

  // One step of opening and greeting spare: nullopt while under way, true
  // once ready, false when it failed.
  std::optional<bool> Tend(Spare& spare, bool& progress) {
    std::string error;
    if (!spare.open) {
      switch (spare.channel->ContinueOpening(&error)) {
        case ssh::Channel::Opening::kPending:
          return std::nullopt;
        case ssh::Channel::Opening::kFailed:
          return Failed("the device did not open a channel to its database: " + error);
        case ssh::Channel::Opening::kOpen:
          spare.open = true;
          progress = true;
          break;
      }
    }
    if (!spare.greeting.empty()) {
      const long sent = spare.channel->WriteSome(spare.greeting.data(), spare.greeting.size());
      if (sent < 0) return Failed("the greeting to the device's database failed");
      spare.greeting.erase(0, static_cast<std::size_t>(sent));
      progress |= sent > 0;
    }
    char buffer[16 * 1024];
    const long n = spare.channel->ReadSome(buffer, sizeof buffer);
    if (n == ssh::Channel::kEnded) {
      return Failed("the device's database closed the connection at its greeting");
    }
    if (n > 0) {
      spare.answer.append(buffer, static_cast<std::size_t>(n));
      progress = true;
    }
    std::optional<MessageHeader> header = ReadHeader(spare.answer);
    if (header && spare.answer.size() >= static_cast<std::size_t>(header->length)) {
      std::optional<std::string> hello = GreetingAnswer(
          std::string_view(spare.answer).substr(0, static_cast<std::size_t>(header->length)),
          spare.greetingId);
      if (!hello) return Failed("the device's database did not answer its greeting as expected");
      if (!hello_) hello_ = std::move(hello);
      return true;
    }
    if (Clock::now() - spare.began > kGreetingLimit) {
      return Failed("the device's database did not answer its greeting within 10 s");
    }
    return std::nullopt;
  }

  // A spare that failed; before the first greeting has been answered, the
  // keeper has nothing to offer and ends.
  bool Failed(std::string why) {
    if (!hello_ && !failure_) failure_ = std::move(why);
    return false;
  }

  // Idle channels that the device closed (its database ends connections
  // idle for long) are dropped.
  bool WatchIdle() {
    bool progress = false;
    for (auto it = idle_.begin(); it != idle_.end();) {
      char byte;
      if ((*it)->ReadSome(&byte, 1) == ssh::Channel::kNothingYet) {
        ++it;
        continue;
      }
      it = idle_.erase(it);
      progress = true;
    }
    return progress;
  }

  void CheckEnd() {
    if (endRequested_ && AllAnswered()) ending_ = true;
    if (failure_ && AllAnswered()) ending_ = true;
    if (!session_->Alive()) ending_ = true;
    if (keepFor_.count() > 0 && links_.empty() && Clock::now() - lastUse_ >= keepFor_) {
      ending_ = true;
    }
    const auto now = Clock::now();
    if (now - lastSocketCheck_ >= std::chrono::seconds(1)) {
      lastSocketCheck_ = now;
      // Someone removed or replaced the socket: no command can reach this
      // keeper any more.
      if (InodeOf(settings_.socketPath) != socketInode_) ending_ = true;
    }
  }

  // Whether every control request has its answer written.
  bool AllAnswered() const {
    for (const Link& link : links_) {
      if (link.kind != Link::Kind::kDatabase && !link.finished()) return false;
    }
    return true;
  }

  void Wait() {
    std::vector<pollfd> fds;
    fds.push_back({stop_, POLLIN, 0});
    fds.push_back({listener_, POLLIN, 0});
    const int sshSocket = session_->fd();
    // See ssh/pump.cpp: the server's short answers would otherwise wait for
    // a delayed acknowledgement.
    system_calls::AcknowledgeAtOnce(sshSocket);
    fds.push_back({sshSocket, POLLIN, 0});
    for (const Link& link : links_) {
      short events = 0;
      if (link.wantsInput()) events |= POLLIN;
      if (link.held() > 0) events |= POLLOUT;
      fds.push_back({link.fd, events, 0});
    }
    if (::poll(fds.data(), fds.size(), kLongestWaitMs) > 0 && (fds[0].revents & POLLIN) != 0) {
      ending_ = true;
    }
  }

  void Finish() {
    // The socket goes first: a command that learns of the end from its
    // connection and then asks finds no keeper.
    ::close(listener_);
    if (socketInode_ && InodeOf(settings_.socketPath) == socketInode_) {
      ::unlink(settings_.socketPath.c_str());
    }
    // Answers already written out stay readable by their commands.
    for (Link& link : links_) ::close(link.fd);
    links_.clear();
    idle_.clear();
    spares_.clear();
  }

  std::unique_ptr<ssh::Session> session_;
  int listener_;
  KeeperSettings settings_;
  int stop_;
  std::chrono::seconds keepFor_{0};
  std::optional<ino_t> socketInode_;
  ssh_counter_struct sessionSocket_{};
  std::int32_t nextRequestId_ = 1;

  std::list<Link> links_;
  std::vector<std::unique_ptr<ssh::Channel>> idle_;
  std::list<Spare> spares_;
  std::optional<std::string> hello_;    // the device's answer to the first greeting
  std::optional<std::string> failure_;  // why the keeper has nothing to offer

  Clock::time_point lastUse_ = Clock::now();
  Clock::time_point lastSocketCheck_ = Clock::now();
  bool endRequested_ = false;
  bool ending_ = false;
};

}  // namespace

void ServeKept(std::unique_ptr<ssh::Session> session, int listener, const KeeperSettings& settings,
               int stop) {
  Keeper(std::move(session), listener, settings, stop).Run();
}

}  // namespace keep
