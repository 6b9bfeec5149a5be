/*
 * Checks the opening exchange of a connection and counts the replies still owed on it.
 * GreetingAnswer and IsPlainHandshake each judge one whole message and keep no state. Turns is fed
 * chunks cut at any point: Follow joins them into messages, Count turns each message into a change
 * of owed_ or clears understood_, and Settled reads the outcome. Both directions share owed_ and
 * understood_, and once understood_ is false nothing here sets it back.
 */
#include "keep/wire.h"

#include <bson/bson.h>

#include <set>

namespace keep {
namespace {

using wire::Int32At;

// Header and the 32-bit flags (or first field) after it: the most any
// message kind needs to be counted.
constexpr std::size_t kCountedPrefix = kHeaderSize + 4;

}  // namespace

std::optional<std::string> GreetingAnswer(std::string_view message, std::int32_t greetingId) {
  Result<wire::Reply> reply = wire::ReadReply(message, greetingId);
  if (!reply.ok() || reply.value().queryFailure) return std::nullopt;
  // An owned string, so the answer stays usable after the buffer behind message is gone.
  return std::string(reply.value().document);
}

bool IsPlainHandshake(std::string_view message) {
  std::optional<MessageHeader> header = ReadHeader(message);
  if (!header || header->opCode != wire::kOpQuery ||
      static_cast<std::size_t>(header->length) != message.size()) {
    return false;
  }
  std::size_t at = kHeaderSize;
  if (message.size() < at + 4) return false;
  if ((static_cast<std::uint32_t>(Int32At(message, at)) & wire::kQueryExhaust) != 0) return false;
  at += 4;
  const std::size_t end = message.find('\0', at);
  if (end == std::string_view::npos || message.substr(at, end - at) != "admin.$cmd") return false;
  // With a 16-byte header the name starts at 20, its zero is at 30 and the query document starts
  // at 39.
  at = end + 1 + 8;  // the collection's terminating zero, skip and return counts
  if (message.size() < at + 5) return false;
  const std::int32_t length = Int32At(message, at);
  // The lower bound comes first, so a negative length never reaches the cast. The check above
  // keeps at within the message, so the subtraction cannot wrap.
  if (length < 5 || static_cast<std::size_t>(length) > message.size() - at) return false;
  bson_t query;
  if (!bson_init_static(&query, reinterpret_cast<const std::uint8_t*>(message.data() + at),
                        static_cast<std::size_t>(length))) {
    return false;
  }
  // Only what leaves the server's answer as it was to the greeting: any
  // other field (authentication, load balancing) goes to the device.
  static const std::set<std::string, std::less<>> kPlain = {"isMaster", "ismaster", "helloOk",
                                                            "client", "compression"};
  bson_iter_t field;
  if (!bson_iter_init(&field, &query) || !bson_iter_next(&field)) return false;
  const std::string_view first = bson_iter_key(&field);
  if (first != "isMaster" && first != "ismaster") return false;
  // The iterator already stands on the first field, so the test comes before the step.
  do {
    if (!kPlain.contains(std::string_view(bson_iter_key(&field)))) return false;
  } while (bson_iter_next(&field));
  return true;
}

// A message may arrive in pieces. With a 20-byte prefix, a 50-byte message cut into 12 and 38
// bytes leaves 12 in start, then takes 8 more, is counted, and has its last 30 skipped through
// rest.
void Turns::Follow(Direction& direction, std::string_view bytes, bool request) {
  while (!bytes.empty()) {
    if (direction.rest > 0) {
      const auto skipped =
          std::min<std::int64_t>(direction.rest, static_cast<std::int64_t>(bytes.size()));
      direction.rest -= skipped;
      bytes.remove_prefix(static_cast<std::size_t>(skipped));
      continue;
    }
    const std::size_t wanted = kCountedPrefix - direction.start.size();
    direction.start.append(bytes.substr(0, wanted));
    bytes.remove_prefix(std::min(wanted, bytes.size()));
    if (direction.start.size() < kCountedPrefix) return;
    std::optional<MessageHeader> header = ReadHeader(direction.start);
    // A length below the prefix would make rest negative.
    if (!header || header->length < static_cast<std::int32_t>(kCountedPrefix)) {
      // Not a message this count can follow: the connection is not handed on.
      understood_ = false;
      direction.start.clear();
      return;
    }
    Count(*header, static_cast<std::uint32_t>(Int32At(direction.start, kHeaderSize)), request);
    direction.rest = header->length - static_cast<std::int64_t>(kCountedPrefix);
    direction.start.clear();
  }
}

void Turns::Count(const MessageHeader& header, std::uint32_t flags, bool request) {
  if (request) {
    switch (header.opCode) {
      case wire::kOpMsg:
        if ((flags & wire::kMsgMoreToCome) == 0) ++owed_;
        return;
      case wire::kOpQuery:
        // An exhaust query may draw several replies, so one added turn would not balance them.
        if ((flags & wire::kQueryExhaust) != 0) understood_ = false;
        ++owed_;
        return;
      case wire::kOpGetMore:
        ++owed_;
        return;
      case wire::kOpKillCursors:
        return;
      default:
        understood_ = false;
        return;
    }
  }
  switch (header.opCode) {
    case wire::kOpMsg:
      // More to come: another reply to the same request follows.
      if ((flags & wire::kMsgMoreToCome) == 0) --owed_;
      return;
    case wire::kOpReply:
      --owed_;
      return;
    default:
      understood_ = false;
      return;
  }
}

bool Turns::Settled() const {
  // A direction stands between two messages only when start is empty and rest is 0: start covers a
  // cut within the prefix, rest a cut after it.
  return understood_ && owed_ == 0 && up_.start.empty() && up_.rest == 0 && down_.start.empty() &&
         down_.rest == 0;
}

}  // namespace keep
