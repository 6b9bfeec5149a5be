/*
 * Keeps a small stock of greeted database channels, so that a command need not wait for one to
 * open. A channel enters as a spare, and repeated calls to Tend open it, send its greeting and
 * collect the answer. Once answered it joins the idle channels, from which Lend takes and to which
 * TakeBack returns. The first good answer is kept as the hello; a failure is recorded only while
 * there is no hello. Nothing advances between calls to Tend.
 */
#include "keep/channel_pool.h"

#include <string>

#include "keep/wire.h"
#include "wire/message.h"

namespace keep {

ChannelPool::ChannelPool(ssh::DeviceConnection& device, ssh::Endpoint remote,
                         std::function<Clock::time_point()> now)
    : device_(device), remote_(std::move(remote)), now_(std::move(now)) {
  if (std::unique_ptr<ssh::DeviceChannel> login = device_.TakeChannel()) {
    AddSpare(DatabaseChannel::Opened(std::move(login)));
  } else {
    StartSpare();
  }
}

// The most recently returned idle channel goes first. With none idle, the caller gets a channel
// that may still be opening and that the pool has not greeted.
std::optional<DatabaseChannel> ChannelPool::Lend() {
  if (!idle_.empty()) {
    DatabaseChannel channel = std::move(idle_.back());
    idle_.pop_back();
    // A spare already under way will refill the stock, so a second one is not started beside it.
    if (idle_.empty() && spares_.empty()) StartSpare();
    return channel;
  }
  std::string error;
  std::unique_ptr<ssh::DeviceChannel> asked = device_.StartChannel(remote_, &error);
  if (!asked) return std::nullopt;
  return DatabaseChannel::Asked(std::move(asked));
}

// When the stock is full, the channel is not moved from and is destroyed with the parameter.
void ChannelPool::TakeBack(DatabaseChannel channel) {
  if (idle_.size() < kMostIdleChannels) idle_.push_back(std::move(channel));
}

void ChannelPool::StartSpare() {
  std::string error;
  std::unique_ptr<ssh::DeviceChannel> asked = device_.StartChannel(remote_, &error);
  if (asked) AddSpare(DatabaseChannel::Asked(std::move(asked)));
}

void ChannelPool::AddSpare(DatabaseChannel channel) {
  // The id goes into the greeting and stays with the spare, because Answered checks the reply
  // against it.
  const std::int32_t id = nextRequestId_++;
  spares_.push_back(Spare{std::move(channel), id, wire::Greeting(id), "", now_()});
}

bool ChannelPool::Tend() {
  bool progress = TendSpares();
  progress |= WatchIdle();
  return progress;
}

bool ChannelPool::TendSpares() {
  bool progress = false;
  for (auto it = spares_.begin(); it != spares_.end();) {
    std::string why;
    const Greeted greeted = Greet(*it, progress, why);
    if (greeted == Greeted::kNotYet) {
      ++it;
      continue;
    }
    if (greeted == Greeted::kAnswered) {
      TakeBack(std::move(it->channel));
    } else if (!hello_ && !failure_) {
      // Before the first greeting was answered, the keeper has nothing to
      // offer; later, one spare fewer is all.
      failure_ = std::move(why);
    }
    it = spares_.erase(it);
    progress = true;
  }
  return progress;
}

ChannelPool::Greeted ChannelPool::Greet(Spare& spare, bool& progress, std::string& why) {
  // Open keeps returning kOpen on later steps. Only the change counts as progress; otherwise Tend
  // would report movement at every call and the keeper's loop would never wait.
  const bool wasOpen = spare.channel.open();
  switch (spare.channel.Open()) {
    case DatabaseChannel::Stage::kOpening:
      return Greeted::kNotYet;
    case DatabaseChannel::Stage::kRefused:
      why = "the device did not open a channel to its database: " + spare.channel.why();
      return Greeted::kFailed;
    case DatabaseChannel::Stage::kOpen:
      progress |= !wasOpen;
      break;
  }
  if (!spare.greeting.empty()) {
    const long sent = spare.channel.WriteSome(spare.greeting.data(), spare.greeting.size());
    if (sent < 0) {
      why = "the greeting to the device's database failed";
      return Greeted::kFailed;
    }
    // A partial write leaves only the unsent tail for the next step; an empty greeting means that
    // all of it has gone out.
    spare.greeting.erase(0, static_cast<std::size_t>(sent));
    progress |= sent > 0;
  }
  char buffer[16 * 1024];
  const long n = spare.channel.ReadSome(buffer, sizeof buffer);
  if (n == ssh::DeviceChannel::kEnded) {
    why = "the device's database closed the connection at its greeting";
    return Greeted::kFailed;
  }
  if (n > 0) {
    spare.answer.append(buffer, static_cast<std::size_t>(n));
    progress = true;
  }
  // The answer is judged before the clock, so one that is complete in this step counts even if the
  // limit has just passed.
  const Greeted answered = Answered(spare, why);
  if (answered != Greeted::kNotYet) return answered;
  if (now_() - spare.began > kGreetingLimit) {
    why = "the device's database did not answer its greeting within " +
          std::to_string(kGreetingLimit.count()) + " s";
    return Greeted::kFailed;
  }
  return Greeted::kNotYet;
}

ChannelPool::Greeted ChannelPool::Answered(Spare& spare, std::string& why) {
  std::optional<MessageHeader> header = ReadHeader(spare.answer);
  // The header's length covers the whole message: with a length of 300 and 120 bytes received, the
  // spare waits for the other 180.
  if (!header || spare.answer.size() < static_cast<std::size_t>(header->length)) {
    return Greeted::kNotYet;
  }
  std::optional<std::string> hello = GreetingAnswer(
      std::string_view(spare.answer).substr(0, static_cast<std::size_t>(header->length)),
      spare.greetingId);
  if (!hello) {
    why = "the device's database did not answer its greeting as expected";
    return Greeted::kFailed;
  }
  if (!hello_) hello_ = std::move(hello);
  return Greeted::kAnswered;
}

// Idle channels that the device closed (its database ends connections idle
// for long) are dropped.
bool ChannelPool::WatchIdle() {
  bool progress = false;
  for (auto it = idle_.begin(); it != idle_.end();) {
    char byte;
    // Anything but kNothingYet drops the channel, even a byte of data: no reply is due on an idle
    // channel, and the byte read here would be lost to the next command.
    if (it->ReadSome(&byte, 1) == ssh::DeviceChannel::kNothingYet) {
      ++it;
      continue;
    }
    it = idle_.erase(it);
    progress = true;
  }
  return progress;
}

}  // namespace keep
