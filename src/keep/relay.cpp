/*
 * Carries one command's bytes to a device channel and the replies back, a little on each Step.
 * Step reads, answers the handshake, passes up, passes down and writes, in that order, so bytes
 * can cross the relay within a single call. A channel is held only while state_ is kRelaying; once
 * it is gone, only queued replies still go out.
 */
#include "keep/relay.h"

#include <poll.h>

#include <string>
#include <string_view>

#include "wire/message.h"

namespace keep {
namespace {

// What is read from a channel at a time.
constexpr std::size_t kReadBlock = 256 * 1024;

}  // namespace

bool Relay::Step(ChannelPool& pool) {
  bool progress = false;
  bool ended = false;
  if (WantsInput()) {
    const CommandSocket::Moved received = socket_.Receive();
    progress = received != CommandSocket::Moved::kNothing;
    ended = received == CommandSocket::Moved::kEnded;
  }
  if (!ended) progress |= AnswerHandshake(pool);
  // What the command sent before it ended still goes up, and a reply that
  // has come is still taken in: the channel's turns then tell whether it can
  // serve the next command.
  progress |= PassUp();
  progress |= PassDown();
  if (!ended) {
    const CommandSocket::Moved sent = socket_.Send();
    progress |= sent != CommandSocket::Moved::kNothing;
    ended = sent == CommandSocket::Moved::kEnded;
  }
  if (ended) End(pool);
  return progress;
}

short Relay::Events() const {
  short events = 0;
  if (WantsInput()) events |= POLLIN;
  // Waiting for POLLOUT with nothing queued would wake the poll at once, again and again.
  if (socket_.held() > 0) events |= POLLOUT;
  return events;
}

bool Relay::WantsInput() const {
  return (state_ == State::kHandshake || state_ == State::kRelaying) &&
         socket_.received().size() < kMostHeld;
}

bool Relay::AnswerHandshake(ChannelPool& pool) {
  if (state_ != State::kHandshake) return false;
  std::string& in = socket_.received();
  // Bytes that are no message the keeper reads are the device's to answer.
  if (std::optional<MessageHeader> header = ReadHeader(in)) {
    const auto length = static_cast<std::size_t>(header->length);
    if (in.size() < length) return false;
    if (IsPlainHandshake(std::string_view(in).substr(0, length))) {
      // The handshake stays in the buffer until the pool has a hello, and a later Step tries
      // again.
      if (!pool.hello()) return false;
      socket_.Queue(wire::ReplyMessage(header->requestId, *pool.hello()));
      in.erase(0, length);
    }
  } else if (in.size() < kHeaderSize) {
    return false;
  }
  channel_ = pool.Lend();
  state_ = channel_ ? State::kRelaying : State::kEnded;
  return true;
}

bool Relay::PassUp() {
  if (state_ != State::kRelaying) return false;
  switch (channel_->Open()) {
    case DatabaseChannel::Stage::kOpening:
      return false;
    case DatabaseChannel::Stage::kRefused:
      Close();
      return true;
    case DatabaseChannel::Stage::kOpen:
      break;
  }
  std::string& in = socket_.received();
  if (in.empty()) return false;
  const long sent = channel_->WriteSome(in.data(), in.size());
  if (sent < 0) {
    Close();
    return true;
  }
  if (sent == 0) return false;
  // Only bytes the channel took count as requested, and they must be counted before the erase, as
  // the view points into in. Of 1000 bytes with 600 sent, 400 wait for the next Step.
  turns_.Requested(std::string_view(in).substr(0, static_cast<std::size_t>(sent)));
  in.erase(0, static_cast<std::size_t>(sent));
  return true;
}

bool Relay::PassDown() {
  if (state_ != State::kRelaying || !channel_->open() || socket_.held() >= kMostHeld) {
    return false;
  }
  const long n = socket_.QueueFrom(
      kReadBlock, [this](char* data, std::size_t size) { return channel_->ReadSome(data, size); });
  if (n > 0) {
    // The new bytes are the tail of the queue: with 900 queued and n 300, the view starts at 600.
    const std::string_view queued = socket_.queued();
    turns_.Replied(queued.substr(queued.size() - static_cast<std::size_t>(n)));
    return true;
  }
  if (n == ssh::DeviceChannel::kEnded) {
    Close();
    return true;
  }
  return false;
}

void Relay::Close() {
  channel_.reset();
  state_ = State::kClosing;
}

void Relay::End(ChannelPool& pool) {
  // Bytes left in received() have not reached the device, so the channel may be partway through a
  // request and cannot go to another command. The state is tested first because channel_ is set
  // only while relaying.
  if (state_ == State::kRelaying && channel_->open() && socket_.received().empty() &&
      turns_.Settled()) {
    pool.TakeBack(std::move(*channel_));
  }
  channel_.reset();
  state_ = State::kEnded;
}

}  // namespace keep
