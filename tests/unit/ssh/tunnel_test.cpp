/*
 * Exercises tunnels over loopback sockets with no SSH server behind them, so the checks stop at
 * listening and at a refused connection. Once listening succeeds, Start stays in its accept loop,
 * so those tests run it on a detached thread and learn the port from WaitListening. Where
 * listening is meant to fail, Start returns, and a test can join its thread or call it directly.
 * Log lines are gathered under a mutex, since tunnel threads may write while the test reads.
 */
#include "ssh/tunnel.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/closed_port.h"

namespace ssh {
namespace {

// Collects the log lines, without their time header.
struct Captured {
  std::mutex mutex;
  std::vector<std::string> lines;

  // The tunnel's threads outlive a test, so the logger keeps the capture.
  static std::shared_ptr<Logger> MakeLogger(std::shared_ptr<Captured> self) {
    return std::make_shared<ssh::Logger>(
        [self](std::string_view line) {
          std::lock_guard<std::mutex> lock(self->mutex);
          // The time header is taken to be 27 characters; a shorter line would make substr throw
          // std::out_of_range.
          self->lines.emplace_back(line.substr(27));
        },
        [] { return std::chrono::system_clock::now(); });
  }
  std::vector<std::string> Lines() {
    // Returns a copy made under the lock, so a test can compare it while the tunnel goes on
    // logging.
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
  }
};

// For tests that never need the server: they check only settings or the listening side, and no
// client connects.
std::shared_ptr<SSHTunnel> Tunnel() {
  return NewSSHTunnel("user@127.0.0.1:1", Password("unused"), "127.0.0.1:27117");
}

TEST(SSHTunnel, NewSSHTunnelEndpoints) {
  auto tunnel = NewSSHTunnel("admin@10.0.0.1:2222", Password("secret"), "127.0.0.1:27117");
  EXPECT_EQ(tunnel->Local.String(), "127.0.0.1:0");
  EXPECT_EQ(tunnel->Server.String(), "10.0.0.1:2222");
  EXPECT_EQ(tunnel->Remote.String(), "127.0.0.1:27117");
  EXPECT_EQ(tunnel->Server.User, "admin");
  ASSERT_EQ(tunnel->Config.auth.size(), 1u);
  EXPECT_EQ(tunnel->Config.auth[0].name, "password");
  EXPECT_EQ(tunnel->Config.auth[0].secret, "secret");
  EXPECT_EQ(tunnel->Log, nullptr);
}

TEST(SSHTunnel, KnownHostsComesFromHome) {
  const char* old = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  ::setenv("HOME", "/some/home", 1);
  auto tunnel = Tunnel();
  // HOME goes back before the checks, which also shows that the paths were settled when the tunnel
  // was made.
  if (old) ::setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(tunnel->Config.sshDir, "/some/home/.ssh");
  EXPECT_EQ(tunnel->Config.knownHostsFile, "/some/home/.ssh/known_hosts");
}

TEST(SSHTunnel, PublishesTheBoundPortAndAccepts) {
  auto log = std::make_shared<Captured>();
  auto tunnel = Tunnel();
  tunnel->Log = Captured::MakeLogger(log);
  // The lambda holds its own shared_ptr, so the tunnel stays alive in the accept loop after the
  // test body returns.
  std::thread([tunnel] { (void)tunnel->Start(); }).detach();
  Result<int> port = tunnel->WaitListening();
  ASSERT_TRUE(port.ok()) << port.status().message();
  ASSERT_GT(port.value(), 0);
  // Read with no further wait: the line has to be logged before WaitListening hands over the port.
  EXPECT_EQ(log->Lines(), std::vector<std::string>{"accepting connections at 127.0.0.1:" +
                                                   std::to_string(port.value()) + "\n"});
  // A second waiter gets the same answer without blocking.
  Result<int> again = tunnel->WaitListening();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), port.value());
}

TEST(SSHTunnel, FailedListenIsHandedOverWithItsError) {
  int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick; getsockname below reads the choice back, and holder keeps it
  // occupied until Start has failed.
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
  std::string busy = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  auto log = std::make_shared<Captured>();
  auto tunnel = Tunnel();
  tunnel->Local = NewEndpoint(busy);
  tunnel->Log = Captured::MakeLogger(log);
  Status started = Status::Ok();
  std::thread runner([&] { started = tunnel->Start(); });
  Result<int> port = tunnel->WaitListening();
  // started is written by the runner thread through a reference, so it may be read only after this
  // join.
  runner.join();
  ::close(holder);

  std::string want = "listen tcp " + busy + ": Address already in use";
  ASSERT_FALSE(port.ok());
  EXPECT_EQ(port.status().message(), want);
  EXPECT_EQ(started.message(), want);
  EXPECT_EQ(log->Lines(), std::vector<std::string>{"local listen error: " + want + "\n"});
}

TEST(SSHTunnel, PortOutOfRangeFailsListening) {
  auto tunnel = Tunnel();
  tunnel->Local = NewEndpoint("127.0.0.1:-1");
  // Called on the test's own thread, as it returns before any accept loop. WaitListening then runs
  // after the failure and must report it rather than block.
  Status started = tunnel->Start();
  EXPECT_EQ(started.message(), "listen tcp 127.0.0.1:-1: invalid port");
  Result<int> port = tunnel->WaitListening();
  EXPECT_FALSE(port.ok());
}

TEST(SSHTunnel, ConnectFailureComesBackAsAValue) {
  std::string server = "127.0.0.1:" + std::to_string(ClosedPort());
  auto log = std::make_shared<Captured>();
  auto tunnel = NewSSHTunnel("user@" + server, Password("unused"), "127.0.0.1:27117");
  tunnel->Log = Captured::MakeLogger(log);
  Status connected = tunnel->Connect();
  std::string want = "ssh: cannot connect to " + server + ": Connection refused";
  EXPECT_EQ(connected.message(), want);
  EXPECT_EQ(connected.exitStatus(), ExitStatus::kUnreachable);
  EXPECT_EQ(log->Lines(),
            std::vector<std::string>{"server dial " + server + " error: " + want + "\n"});
  // A direct Connect gives its error to the caller alone; Failure is filled by connections made
  // through the listener, as the last test shows.
  EXPECT_FALSE(tunnel->Failure().has_value());
}

// Threads of this process.
std::size_t ThreadCount() {
  // Linux lists one entry per thread in this directory, so a process with only its main thread
  // counts 1.
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

TEST(SSHTunnel, LaterConnectionFailureIsKeptAndEndsThatConnection) {
  // Taken before Start, so accept loops left running by earlier tests are part of the baseline.
  const std::size_t threadsBefore = ThreadCount();
  std::string server = "127.0.0.1:" + std::to_string(ClosedPort());
  auto tunnel = NewSSHTunnel("user@" + server, Password("unused"), "127.0.0.1:27117");
  std::thread([tunnel] { (void)tunnel->Start(); }).detach();
  Result<int> port = tunnel->WaitListening();
  ASSERT_TRUE(port.ok());
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port.value()));
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The tunnel could not log in for this connection: it ends it, and keeps
  // the cause before doing so.
  char byte;
  // Blocks until the tunnel closes its side. 0 is an orderly end, where a reset would give -1;
  // after it, Failure can be read without polling.
  EXPECT_EQ(::read(client, &byte, 1), 0);
  ::close(client);
  std::optional<Status> failure = tunnel->Failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message(), "ssh: cannot connect to " + server + ": Connection refused");
  EXPECT_EQ(failure->exitStatus(), ExitStatus::kUnreachable);
  // The connection's thread ends on its own (the accept loop stays); let it
  // finish before the process ends, or its crypto state counts as leaked.
  for (int i = 0; i < 500 && ThreadCount() > threadsBefore + 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace
}  // namespace ssh
