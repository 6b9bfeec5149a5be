#include "keep/keeper.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "keep/control.h"
#include "keeper_fixtures.h"

namespace keep {
namespace {

using std::chrono::steady_clock;

// Far above what any step here takes: only a keeper that never gets there
// meets it.
constexpr auto kPatience = std::chrono::seconds(20);

// A keeper on a fake device, in a thread of its own, at a socket in a
// directory of the test's own. Connections made before Start wait in the
// listener's queue.
class KeeperOnFakeDevice : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lanscry-keeper-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    kept_.target = "admin@127.0.0.1:2222";
    kept_.socketPath = root_ + "/keeper.sock";
    kept_.remote = ssh::Endpoint{"127.0.0.1", 27117, ""};
    listener_ = Descriptor(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    ASSERT_TRUE(LocalSocketAddress(kept_.socketPath, address));
    ASSERT_EQ(::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    ASSERT_EQ(::listen(listener_.get(), 16), 0);
    int stop[2] = {-1, -1};
    ASSERT_EQ(::pipe(stop), 0);
    stopRead_ = Descriptor(stop[0]);
    stopWrite_ = Descriptor(stop[1]);
    fake_ = std::make_unique<FakeDevice>();
    login_ = fake_->channels[0];
  }

  void TearDown() override {
    if (keeper_.joinable()) {
      // A keeper that did not end as the test expected is stopped here.
      (void)!::write(stopWrite_.get(), "x", 1);
      keeper_.join();
    }
    std::filesystem::remove_all(root_);
  }

  // Hands the device to the keeper and starts it.
  void Start() {
    running_ = fake_.get();
    keeper_ = std::thread([this, fake = std::move(fake_), listener = std::move(listener_),
                           ended = std::move(ended_)]() mutable {
      ServeKept(std::move(fake), std::move(listener), kept_, stopRead_.get());
      ended.set_value();
    });
  }

  // Whether the keeper's ServeKept returned, waiting for it within reason.
  bool Ended() {
    if (endedFuture_.wait_for(kPatience) != std::future_status::ready) return false;
    keeper_.join();
    return true;
  }

  Descriptor Connect() {
    Descriptor connection(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    EXPECT_TRUE(LocalSocketAddress(kept_.socketPath, address));
    EXPECT_EQ(
        ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
        0);
    return connection;
  }

  // Reads from connection until it holds size bytes or ends.
  static std::string ReadUpTo(const Descriptor& connection, std::size_t size) {
    std::string bytes;
    const auto deadline = steady_clock::now() + kPatience;
    while (bytes.size() < size &&
           WaitReady(connection.get(), POLLIN, deadline) == Readiness::kReady) {
      char buffer[4096];
      const ssize_t n = ::recv(connection.get(), buffer, sizeof buffer, 0);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  static std::string ReadLine(const Descriptor& connection) {
    std::string line;
    while (line.empty() || line.back() != '\n') {
      const std::string more = ReadUpTo(connection, 1);
      if (more.empty()) break;
      line += more;
    }
    return line;
  }

  static void Send(const Descriptor& connection, std::string_view bytes) {
    ASSERT_EQ(::send(connection.get(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
  }

  std::unique_ptr<FakeDevice> fake_;  // until Start
  FakeDevice* running_ = nullptr;     // the keeper's, from Start until it ends
  std::shared_ptr<FakeChannelState> login_;
  KeptConnection kept_;

 private:
  std::string root_;
  Descriptor listener_;
  Descriptor stopRead_;
  Descriptor stopWrite_;
  std::promise<void> ended_;
  std::future<void> endedFuture_ = ended_.get_future();
  std::thread keeper_;
};

TEST_F(KeeperOnFakeDevice, TheDeviceEndingTheConnectionEndsTheKeeper) {
  fake_->database = [](FakeChannelState& channel) { AnswerRequests(channel, DeviceHello()); };
  Descriptor probe = Connect();
  Send(probe, FormatRequest({ControlRequest::Verb::kProbe, kept_.target, 0}));
  Descriptor command = Connect();
  Send(command, wire::Greeting(41));
  Start();

  EXPECT_EQ(ReadLine(probe), FormatAnswer({true, kept_.target, 0, ""}));
  const std::string handshake = wire::ReplyMessage(41, DeviceHello());
  EXPECT_EQ(ReadUpTo(command, handshake.size()), handshake);

  running_->alive = false;
  ASSERT_TRUE(Ended()) << "the keeper outlived the device's connection";
  EXPECT_FALSE(std::filesystem::exists(kept_.socketPath));
  EXPECT_EQ(ReadUpTo(command, 1), "") << "the command's connection ends too";
  EXPECT_TRUE(login_->closed);
}

TEST_F(KeeperOnFakeDevice, AFailedFirstGreetingIsTheAnswerThenTheEnd) {
  fake_->database = [](FakeChannelState& channel) {
    channel.toKeeper = wire::ReplyMessage(999, DeviceHello());
  };
  Descriptor probe = Connect();
  Send(probe, FormatRequest({ControlRequest::Verb::kProbe, kept_.target, 0}));
  Start();

  EXPECT_EQ(ReadLine(probe),
            FormatAnswer(
                {false, "", 0, "the device's database did not answer its greeting as expected"}));
  ASSERT_TRUE(Ended()) << "a keeper with nothing to offer stays";
  EXPECT_FALSE(std::filesystem::exists(kept_.socketPath));
}

}  // namespace
}  // namespace keep
