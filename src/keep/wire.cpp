#include "keep/wire.h"

#include <bson/bson.h>
#include <sys/utsname.h>

#include <cstring>
#include <memory>
#include <set>

#include "base/version.h"

namespace keep {
namespace {

// The largest message a server takes (48 MB) and room above it.
constexpr std::int32_t kLongestMessage = 64 << 20;
// Header and the 32-bit flags (or first field) after it: the most any
// message kind needs to be counted.
constexpr std::size_t kCountedPrefix = kHeaderSize + 4;
// OP_MSG flag bits.
constexpr std::uint32_t kMoreToCome = 1u << 1;
// OP_QUERY flag bits.
constexpr std::uint32_t kSecondaryOk = 1u << 2;
constexpr std::uint32_t kExhaust = 1u << 6;
// OP_REPLY flag bits: what servers set on every reply.
constexpr std::uint32_t kAwaitCapable = 1u << 3;

std::int32_t Int32At(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return static_cast<std::int32_t>(value);
}

void AppendInt32(std::string& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

void AppendInt64(std::string& out, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

// Fills in the length at the start of a message built after a placeholder.
std::string Finished(std::string message) {
  std::string length;
  AppendInt32(length, static_cast<std::int32_t>(message.size()));
  message.replace(0, 4, length);
  return message;
}

std::string Header(std::int32_t requestId, std::int32_t responseTo, std::int32_t opCode) {
  std::string out;
  AppendInt32(out, 0);
  AppendInt32(out, requestId);
  AppendInt32(out, responseTo);
  AppendInt32(out, opCode);
  return out;
}

std::string SystemName() {
  utsname names{};
  if (::uname(&names) != 0) return "unknown";
  return names.sysname;
}

}  // namespace

std::optional<MessageHeader> ReadHeader(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  MessageHeader header{Int32At(bytes, 0), Int32At(bytes, 4), Int32At(bytes, 8), Int32At(bytes, 12)};
  if (header.length < static_cast<std::int32_t>(kHeaderSize) || header.length > kLongestMessage) {
    return std::nullopt;
  }
  return header;
}

std::string GreetingRequest(std::int32_t requestId) {
  bson_t* query =
      BCON_NEW("isMaster", BCON_INT32(1), "helloOk", BCON_BOOL(true), "client", "{", "driver", "{",
               "name", BCON_UTF8("lanscry"), "version", BCON_UTF8(kVersion), "}", "os", "{", "type",
               BCON_UTF8(SystemName().c_str()), "}", "}");
  std::string message = Header(requestId, 0, kOpQuery);
  AppendInt32(message, static_cast<std::int32_t>(kSecondaryOk));
  message.append("admin.$cmd", sizeof "admin.$cmd");  // with its terminating zero
  AppendInt32(message, 0);                            // documents to skip
  AppendInt32(message, -1);                           // one document, then close the cursor
  message.append(reinterpret_cast<const char*>(bson_get_data(query)), query->len);
  bson_destroy(query);
  return Finished(std::move(message));
}

std::optional<std::string> FirstReplyDocument(std::string_view message) {
  // Header, flags, cursor id, starting from, number returned, documents.
  constexpr std::size_t kDocumentsAt = kHeaderSize + 4 + 8 + 4 + 4;
  std::optional<MessageHeader> header = ReadHeader(message);
  if (!header || header->opCode != kOpReply || message.size() < kDocumentsAt + 5) {
    return std::nullopt;
  }
  if (Int32At(message, kHeaderSize + 16) < 1) return std::nullopt;
  const std::int32_t length = Int32At(message, kDocumentsAt);
  if (length < 5 || static_cast<std::size_t>(length) > message.size() - kDocumentsAt) {
    return std::nullopt;
  }
  std::string document(message.substr(kDocumentsAt, static_cast<std::size_t>(length)));
  bson_t parsed;
  if (!bson_init_static(&parsed, reinterpret_cast<const std::uint8_t*>(document.data()),
                        document.size()) ||
      !bson_validate(&parsed, BSON_VALIDATE_NONE, nullptr)) {
    return std::nullopt;
  }
  return document;
}

bool IsPlainHandshake(std::string_view message) {
  std::optional<MessageHeader> header = ReadHeader(message);
  if (!header || header->opCode != kOpQuery ||
      static_cast<std::size_t>(header->length) != message.size()) {
    return false;
  }
  std::size_t at = kHeaderSize;
  if (message.size() < at + 4) return false;
  if ((static_cast<std::uint32_t>(Int32At(message, at)) & kExhaust) != 0) return false;
  at += 4;
  const std::size_t end = message.find('\0', at);
  if (end == std::string_view::npos || message.substr(at, end - at) != "admin.$cmd") return false;
  at = end + 1 + 8;  // the collection's terminating zero, skip and return counts
  if (message.size() < at + 5) return false;
  const std::int32_t length = Int32At(message, at);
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
  do {
    if (!kPlain.contains(std::string_view(bson_iter_key(&field)))) return false;
  } while (bson_iter_next(&field));
  return true;
}

std::string HandshakeReply(std::int32_t requestTo, std::string_view hello) {
  std::string message = Header(0, requestTo, kOpReply);
  AppendInt32(message, static_cast<std::int32_t>(kAwaitCapable));
  AppendInt64(message, 0);  // no cursor
  AppendInt32(message, 0);  // starting from
  AppendInt32(message, 1);  // documents returned
  message.append(hello);
  return Finished(std::move(message));
}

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
      case kOpMsg:
        if ((flags & kMoreToCome) == 0) ++owed_;
        return;
      case kOpQuery:
        if ((flags & kExhaust) != 0) understood_ = false;
        ++owed_;
        return;
      case kOpGetMore:
        ++owed_;
        return;
      case kOpKillCursors:
        return;
      default:
        understood_ = false;
        return;
    }
  }
  switch (header.opCode) {
    case kOpMsg:
      // More to come: another reply to the same request follows.
      if ((flags & kMoreToCome) == 0) --owed_;
      return;
    case kOpReply:
      --owed_;
      return;
    default:
      understood_ = false;
      return;
  }
}

bool Turns::Settled() const {
  return understood_ && owed_ == 0 && up_.start.empty() && up_.rest == 0 && down_.start.empty() &&
         down_.rest == 0;
}

}  // namespace keep
