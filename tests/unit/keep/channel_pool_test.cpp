/*
 * Steps a pool of database channels by hand against a device in memory. Tend moves the pool on,
 * Lend and TakeBack move channels out and in, and between those calls the test plays the device by
 * changing a channel's shared state. Index 0 in the device's list is the login's channel, and
 * later ones follow in the order they were made, by the pool or by the test.
 */
#include "keep/channel_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "keeper_fixtures.h"

namespace keep {
namespace {

const ssh::Endpoint kDatabase{"127.0.0.1", 27117, ""};

// A channel of the test's own making, open, as one a command leaves.
DatabaseChannel SettledChannel(FakeDevice& device) {
  // The device's list shares the state, so the test can still read closed after the pool has
  // destroyed the channel.
  device.channels.push_back(std::make_shared<FakeChannelState>());
  return DatabaseChannel::Opened(std::make_unique<FakeChannel>(device.channels.back(), nullptr));
}

TEST(ChannelPool, KeepsAtMostTwoChannelsIdle) {
  FakeDevice device;
  ChannelPool pool(device, kDatabase);
  AnswerFirstGreeting(pool, device);
  std::optional<DatabaseChannel> login = pool.Lend();
  ASSERT_TRUE(login);
  ASSERT_EQ(device.channels.size(), 2u) << "taking the last idle channel starts a spare";
  // Refers to the state itself and not to the list's element, so it stays valid when
  // SettledChannel makes the list grow.
  FakeChannelState& spare = *device.channels[1];

  // Channels that commands leave...
  pool.TakeBack(std::move(*login));
  pool.TakeBack(SettledChannel(device));
  pool.TakeBack(SettledChannel(device));
  EXPECT_EQ(pool.idle(), 2u);
  // Index 1 is the spare, still opening, and 2 and 3 are the settled channels. The third one
  // handed back finds two idle and is closed itself, rather than pushing out an older one.
  EXPECT_FALSE(device.channels[0]->closed);
  EXPECT_FALSE(device.channels[2]->closed);
  EXPECT_TRUE(device.channels[3]->closed);

  // ...and a spare greeted once two wait already.
  spare.opening = ssh::DeviceChannel::Opening::kOpen;
  // This Tend finds the channel open and sends the greeting. AnswerRequests answers only what was
  // sent, so it has to come after, and the next Tend reads the answer.
  pool.Tend();
  AnswerRequests(spare, DeviceHello());
  pool.Tend();
  EXPECT_EQ(pool.spares(), 0u);
  EXPECT_EQ(pool.idle(), 2u);
  EXPECT_TRUE(spare.closed);
}

TEST(ChannelPool, AFirstGreetingNotAnsweredWithinItsLimitLeavesNothingToOffer) {
  FakeDevice device;
  ChannelPool::Clock::time_point now{};
  ChannelPool pool(device, kDatabase, [&now] { return now; });
  pool.Tend();
  ASSERT_EQ(device.channels[0]->sent, wire::Greeting(1));

  // The limit itself still counts as in time: at exactly 10 s the pool waits on, and 1 ms later it
  // gives up.
  now += kGreetingLimit;
  pool.Tend();
  EXPECT_FALSE(pool.failure()) << "still within the limit";
  EXPECT_EQ(pool.spares(), 1u);

  now += std::chrono::milliseconds(1);
  pool.Tend();
  ASSERT_TRUE(pool.failure());
  EXPECT_EQ(*pool.failure(), "the device's database did not answer its greeting within 10 s");
  EXPECT_EQ(pool.spares(), 0u);
  EXPECT_EQ(pool.idle(), 0u);
  EXPECT_TRUE(device.channels[0]->closed);
}

// How the first greeting went wrong, and what the keeper then says.
struct GreetingFault {
  const char* name;
  void (*fault)(FakeChannelState& login);
  const char* why;
};

void PrintTo(const GreetingFault& fault, std::ostream* out) {
  *out << fault.name;
}

class FirstGreeting : public testing::TestWithParam<GreetingFault> {};

TEST_P(FirstGreeting, FailingLeavesTheReasonAndNoHello) {
  FakeDevice device;
  ChannelPool pool(device, kDatabase);
  pool.Tend();
  GetParam().fault(*device.channels[0]);
  pool.Tend();
  ASSERT_TRUE(pool.failure());
  EXPECT_EQ(*pool.failure(), GetParam().why);
  EXPECT_FALSE(pool.hello());
  EXPECT_EQ(pool.idle(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FirstGreeting,
    testing::Values(GreetingFault{"AnswerToAnotherRequest",
                                  [](FakeChannelState& login) {
                                    // The greeting has request id 1, so a good hello that answers
                                    // 99 is wrong by its id alone.
                                    login.toKeeper = wire::ReplyMessage(99, DeviceHello());
                                  },
                                  "the device's database did not answer its greeting as expected"},
                    GreetingFault{"ClosedAtTheGreeting",
                                  [](FakeChannelState& login) { login.ended = true; },
                                  "the device's database closed the connection at its greeting"}),
    [](const testing::TestParamInfo<GreetingFault>& info) { return info.param.name; });

TEST(ChannelPool, ALaterSparesFailureIsOneSpareFewer) {
  FakeDevice device;
  ChannelPool pool(device, kDatabase);
  AnswerFirstGreeting(pool, device);
  // The lent channel is dropped at once. What matters is the spare that lending the last idle
  // channel starts.
  ASSERT_TRUE(pool.Lend());
  ASSERT_EQ(pool.spares(), 1u);
  device.channels[1]->opening = ssh::DeviceChannel::Opening::kFailed;
  pool.Tend();
  EXPECT_EQ(pool.spares(), 0u);
  EXPECT_FALSE(pool.failure());
  EXPECT_TRUE(pool.hello());
}

}  // namespace
}  // namespace keep
