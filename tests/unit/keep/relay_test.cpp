#include "keep/relay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "keeper_fixtures.h"

namespace keep {
namespace {

// Steps relay a few times, as the keeper's passes would.
void StepRelay(Relay& relay, ChannelPool& pool) {
  for (int i = 0; i < 3; ++i) relay.Step(pool);
}

TEST(Relay, AnswersTheHandshakeWithTheDevicesHelloAndPassesOnlyTheQuestion) {
  FakeDevice device;
  ChannelPool pool(device, ssh::Endpoint{"127.0.0.1", 27117, ""});
  pool.Tend();
  CommandEnd command;
  Relay relay(command.Keeper());
  command.Send(wire::Greeting(41) + PingQuestion(42));

  // Until the device has answered the keeper's own greeting there is
  // nothing to answer the command's with, and nothing of it goes up.
  StepRelay(relay, pool);
  EXPECT_EQ(command.Received(), "");
  EXPECT_EQ(MessagesIn(device.channels[0]->sent), std::vector<std::string>{wire::Greeting(1)});

  AnswerRequests(*device.channels[0], DeviceHello());
  pool.Tend();
  StepRelay(relay, pool);
  EXPECT_EQ(command.Received(), wire::ReplyMessage(41, DeviceHello()));
  EXPECT_EQ(MessagesIn(device.channels[0]->sent),
            (std::vector<std::string>{wire::Greeting(1), PingQuestion(42)}));

  AnswerRequests(*device.channels[0], OkDocument());
  StepRelay(relay, pool);
  EXPECT_EQ(command.Received(), wire::ReplyMessage(42, OkDocument()));
  EXPECT_EQ(relay.state(), Relay::State::kRelaying);
}

// What passed on a command's channel before the command closed its
// connection, and whether the channel then serves the next command.
struct Ending {
  const char* name;
  std::string question;  // after the handshake
  std::string reply;     // what the device sent back of it
  bool reused;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class ChannelAfterCommand : public testing::TestWithParam<Ending> {};

TEST_P(ChannelAfterCommand, IsKeptOnlyWhenItsTurnsAreDone) {
  FakeDevice device;
  ChannelPool pool(device, ssh::Endpoint{"127.0.0.1", 27117, ""});
  AnswerFirstGreeting(pool, device);
  FakeChannelState& used = *device.channels[0];
  const std::size_t greeted = used.sent.size();
  {
    CommandEnd command;
    Relay relay(command.Keeper());
    command.Send(wire::Greeting(41) + GetParam().question);
    StepRelay(relay, pool);
    ASSERT_EQ(pool.idle(), 0u) << "the command took the idle channel";
    ASSERT_EQ(used.sent.substr(greeted), GetParam().question);
    used.toKeeper += GetParam().reply;
    used.answered = used.sent.size();
    StepRelay(relay, pool);
    command.Close();
    StepRelay(relay, pool);
    EXPECT_TRUE(relay.Finished());
  }
  EXPECT_EQ(!used.closed, GetParam().reused);
  EXPECT_EQ(pool.idle(), GetParam().reused ? 1u : 0u);

  // The next command's question goes where the pool says.
  const std::size_t channels = device.channels.size();
  CommandEnd next;
  Relay relay(next.Keeper());
  next.Send(wire::Greeting(51) + PingQuestion(52));
  StepRelay(relay, pool);
  if (GetParam().reused) {
    EXPECT_EQ(device.channels.size(), channels) << "no channel asked for";
    EXPECT_TRUE(used.sent.ends_with(PingQuestion(52)));
  } else {
    EXPECT_EQ(device.channels.size(), channels + 1) << "a new channel asked for";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ChannelAfterCommand,
    testing::Values(Ending{"HandshakeOnly", "", "", true},
                    Ending{"QuestionAnswered", PingQuestion(42),
                           wire::ReplyMessage(42, OkDocument()), true},
                    Ending{"ReplyStillOwed", PingQuestion(42), "", false},
                    Ending{"ReplyCutShort", PingQuestion(42),
                           wire::ReplyMessage(42, OkDocument()).substr(0, 20), false},
                    Ending{"QuestionCutShort", PingQuestion(42).substr(0, 20), "", false}),
    [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

TEST(Relay, ARefusedChannelEndsOnlyItsOwnCommandsConnection) {
  FakeDevice device;
  ChannelPool pool(device, ssh::Endpoint{"127.0.0.1", 27117, ""});
  AnswerFirstGreeting(pool, device);
  // The first command takes the idle channel; the next two wait for new
  // ones (a spare is on its way meanwhile).
  CommandEnd first;
  Relay firstRelay(first.Keeper());
  first.Send(wire::Greeting(11));
  StepRelay(firstRelay, pool);
  CommandEnd refused;
  std::optional<Relay> refusedRelay(std::in_place, refused.Keeper());
  refused.Send(wire::Greeting(21) + PingQuestion(22));
  StepRelay(*refusedRelay, pool);
  CommandEnd opened;
  Relay openedRelay(opened.Keeper());
  opened.Send(wire::Greeting(31) + PingQuestion(32));
  StepRelay(openedRelay, pool);
  ASSERT_EQ(device.channels.size(), 4u);  // the login's, the spare, two new
  FakeChannelState& refusedChannel = *device.channels[2];
  FakeChannelState& openedChannel = *device.channels[3];

  refusedChannel.opening = ssh::DeviceChannel::Opening::kFailed;
  openedChannel.opening = ssh::DeviceChannel::Opening::kOpen;
  for (Relay* relay : {&firstRelay, &*refusedRelay, &openedRelay}) StepRelay(*relay, pool);
  pool.Tend();

  // What the keeper answered itself still reaches the command, then the
  // keeper closes the connection, as it does a finished one.
  ASSERT_TRUE(refusedRelay->Finished());
  EXPECT_TRUE(refusedChannel.closed);
  EXPECT_EQ(refusedChannel.sent, "");
  refusedRelay.reset();
  EXPECT_EQ(refused.Received(), wire::ReplyMessage(21, DeviceHello()));
  EXPECT_TRUE(refused.Ended());

  EXPECT_EQ(openedChannel.sent, PingQuestion(32));
  (void)opened.Received();
  EXPECT_FALSE(opened.Ended());
  EXPECT_FALSE(openedRelay.Finished());
  (void)first.Received();
  EXPECT_FALSE(first.Ended());
  EXPECT_FALSE(firstRelay.Finished());
  EXPECT_FALSE(pool.failure()) << "the keeper goes on";
}

}  // namespace
}  // namespace keep
