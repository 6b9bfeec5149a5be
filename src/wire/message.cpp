/*
 * Builds wire messages as byte strings and checks received ones before their document is used. A
 * builder starts with Header, appends little-endian integers and BSON, and ends with Finished,
 * which fills in the total length. On the way in, ReadHeader judges the 16-byte header alone,
 * while ReadReply takes one whole message, matches it to its request and passes it to the reader
 * for its opcode. Both readers measure lengths before cutting and let IsDocument vet the BSON.
 */
#include "wire/message.h"

#include <sys/utsname.h>

#include <string>

#include "base/version.h"

namespace wire {
namespace {

// OP_MSG section kinds.
constexpr unsigned char kBodySection = 0;

// OP_MSG flag bits 0 to 15 must be understood by whoever reads the message.
constexpr std::uint32_t kMsgRequiredBits = 0xffff;

// Lowest byte first, whatever the host's own order: 258 becomes 02 01 00 00. Shifting the unsigned
// form keeps negative values exact, so -1 becomes four ff bytes.
void AppendInt32(std::string& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

void AppendInt64(std::string& out, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

// BSON carries its own length and closing zero, both counted in len, so nothing needs to be added
// around it.
void AppendDocument(std::string& out, const bson_t& document) {
  out.append(reinterpret_cast<const char*>(bson_get_data(&document)), document.len);
}

// A header whose length is filled in by Finished.
std::string Header(std::int32_t requestId, std::int32_t responseTo, std::int32_t opCode) {
  std::string out;
  out.reserve(256);
  AppendInt32(out, 0);
  AppendInt32(out, requestId);
  AppendInt32(out, responseTo);
  AppendInt32(out, opCode);
  return out;
}

// Must be the last step, since bytes appended later would not be counted. The length includes the
// header: 16 bytes of header, 4 of flags, 1 of section kind and an empty 5-byte document give 26.
std::string Finished(std::string message) {
  std::string length;
  AppendInt32(length, static_cast<std::int32_t>(message.size()));
  message.replace(0, 4, length);
  return message;
}

std::string SystemName() {
  utsname names{};
  if (::uname(&names) != 0) return "unknown";
  return names.sysname;
}

std::string Bytes(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The body of an OP_MSG answer: its flags, then exactly one body section.
Result<Reply> ReadMsgReply(std::string_view message) {
  // substr throws if the message is shorter than the header; ReadReply has ruled that out.
  std::string_view rest = message.substr(kHeaderSize);
  if (rest.size() < 4) return Status::Error("an OP_MSG reply without its flags");
  const auto flags = static_cast<std::uint32_t>(Int32At(rest, 0));
  rest.remove_prefix(4);
  if ((flags & kMsgMoreToCome) != 0) {
    return Status::Error("an OP_MSG reply announcing more to come, which was not asked for");
  }
  // Of the low 16 bits only the checksum bit may still be set here. Higher bits are optional and
  // ignored: 0x10000 passes, 0x4 is refused.
  if ((flags & kMsgRequiredBits & ~kMsgChecksumPresent) != 0) {
    return Status::Error("an OP_MSG reply with flags it may not have (" + std::to_string(flags) +
                         ")");
  }
  if ((flags & kMsgChecksumPresent) != 0) {
    // The checksum sits after the section, so it is taken off the end; otherwise the exact length
    // test below would count it as another section.
    if (rest.size() < 4) return Status::Error("an OP_MSG reply cut short before its checksum");
    rest.remove_suffix(4);
  }
  if (rest.empty()) return Status::Error("an OP_MSG reply without sections");
  const auto kind = static_cast<unsigned char>(rest[0]);
  if (kind != kBodySection) {
    return Status::Error("an OP_MSG reply whose section is of kind " + std::to_string(kind) +
                         ", not a body");
  }
  rest.remove_prefix(1);
  if (rest.size() < 5) return Status::Error("an OP_MSG reply whose body is cut short");
  const std::int32_t length = Int32At(rest, 0);
  // The smallest BSON document is 5 bytes, a length and a closing zero. Testing that first also
  // stops negative lengths before the cast would make them huge.
  if (length < 5 || static_cast<std::size_t>(length) > rest.size()) {
    return Status::Error("an OP_MSG reply whose body claims " +
                         Bytes(static_cast<std::uint32_t>(length)) + " of the " +
                         std::to_string(rest.size()) + " there are");
  }
  if (static_cast<std::size_t>(length) != rest.size()) {
    return Status::Error("an OP_MSG reply with more than one section");
  }
  if (!IsDocument(rest)) return Status::Error("an OP_MSG reply whose body is not valid BSON");
  return Reply{rest, false};
}

// The first document of an OP_REPLY, after its flags, cursor id, starting
// point and count; every document it counts must fit exactly.
Result<Reply> ReadLegacyReply(std::string_view message) {
  constexpr std::size_t kFixed = 4 + 8 + 4 + 4;
  std::string_view rest = message.substr(kHeaderSize);
  if (rest.size() < kFixed) return Status::Error("an OP_REPLY cut short before its documents");
  const auto flags = static_cast<std::uint32_t>(Int32At(rest, 0));
  // The count follows 4 bytes of flags, 8 of cursor id and 4 of starting point, hence offset 16.
  const std::int32_t count = Int32At(rest, 16);
  rest.remove_prefix(kFixed);
  // Tested before the count, so that a lost cursor is named as such even when no document came
  // with it.
  if ((flags & kReplyCursorNotFound) != 0) return Status::Error("cursor not found");
  if (count < 1) return Status::Error("an OP_REPLY without a document");
  std::string_view first;
  // Each turn uses up at least 5 bytes or fails, so an inflated count cannot keep the loop going
  // beyond the message.
  for (std::int32_t i = 0; i < count; ++i) {
    if (rest.size() < 5) return Status::Error("an OP_REPLY cut short within its documents");
    const std::int32_t length = Int32At(rest, 0);
    if (length < 5 || static_cast<std::size_t>(length) > rest.size()) {
      return Status::Error("an OP_REPLY whose document claims " +
                           Bytes(static_cast<std::uint32_t>(length)) + " of the " +
                           std::to_string(rest.size()) + " there are");
    }
    const std::string_view document = rest.substr(0, static_cast<std::size_t>(length));
    if (!IsDocument(document)) return Status::Error("an OP_REPLY whose document is not valid BSON");
    if (i == 0) first = document;
    rest.remove_prefix(document.size());
  }
  if (!rest.empty()) return Status::Error("an OP_REPLY with bytes after its documents");
  // A failed query is still a reply: its document goes to the caller along with the failure mark.
  return Reply{first, (flags & kReplyQueryFailure) != 0};
}

}  // namespace

// The caller must make sure that four bytes exist at this offset, as the index is not checked. It
// reads from the highest byte down: 02 01 00 00 gives 0, 0, 1, then 1 * 256 + 2 = 258. The
// unsigned char cast keeps a byte such as ff from spreading its sign over the rest.
std::int32_t Int32At(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return static_cast<std::int32_t>(value);
}

// Needs only the first 16 bytes, so it can run before the body has arrived. Too few bytes and a
// length outside 16 to longest both give nullopt.
std::optional<MessageHeader> ReadHeader(std::string_view bytes, std::int32_t longest) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  MessageHeader header{Int32At(bytes, 0), Int32At(bytes, 4), Int32At(bytes, 8), Int32At(bytes, 12)};
  if (header.length < static_cast<std::int32_t>(kHeaderSize) || header.length > longest) {
    return std::nullopt;
  }
  return header;
}

// No database is added here: OP_MSG expects the body itself to name it in "$db".
std::string CommandMessage(std::int32_t requestId, const bson_t& body) {
  std::string message = Header(requestId, 0, kOpMsg);
  AppendInt32(message, 0);  // flags
  message.push_back(static_cast<char>(kBodySection));
  AppendDocument(message, body);
  return Finished(std::move(message));
}

std::string QueryMessage(std::int32_t requestId, std::string_view database, const bson_t& query) {
  std::string message = Header(requestId, 0, kOpQuery);
  AppendInt32(message, static_cast<std::int32_t>(kQuerySecondaryOk));
  message.append(database);
  // sizeof counts the zero as well, so "admin" becomes the 11 bytes of "admin.$cmd" and its
  // terminator.
  message.append(".$cmd", sizeof ".$cmd");  // with its terminating zero
  AppendInt32(message, 0);                  // documents to skip
  AppendInt32(message, -1);                 // one document, then close the cursor
  AppendDocument(message, query);
  return Finished(std::move(message));
}

// The document is appended as it stands and counted as one, so it must be exactly one encoded BSON
// document.
std::string ReplyMessage(std::int32_t requestTo, std::string_view document) {
  std::string message = Header(0, requestTo, kOpReply);
  AppendInt32(message, static_cast<std::int32_t>(kReplyAwaitCapable));
  AppendInt64(message, 0);  // no cursor
  AppendInt32(message, 0);  // starting from
  AppendInt32(message, 1);  // documents returned
  message.append(document);
  return Finished(std::move(message));
}

std::string Greeting(std::int32_t requestId) {
  bson_t* query =
      BCON_NEW("isMaster", BCON_INT32(1), "helloOk", BCON_BOOL(true), "client", "{", "driver", "{",
               "name", BCON_UTF8("lanscry"), "version", BCON_UTF8(kVersion), "}", "os", "{", "type",
               BCON_UTF8(SystemName().c_str()), "}", "}");
  std::string message = QueryMessage(requestId, "admin", *query);
  // The message holds its own copy of the query's bytes by now.
  bson_destroy(query);
  return message;
}

Result<Reply> ReadReply(std::string_view message, std::int32_t requestTo) {
  if (message.size() < kHeaderSize) {
    return Status::Error("a message of " + Bytes(message.size()) + ", shorter than its header");
  }
  const std::int32_t length = Int32At(message, 0);
  if (length < 0 || static_cast<std::size_t>(length) != message.size()) {
    return Status::Error("a message whose header claims " +
                         Bytes(static_cast<std::uint32_t>(length)) + " of the " +
                         std::to_string(message.size()) + " there are");
  }
  const std::int32_t responseTo = Int32At(message, 8);
  if (responseTo != requestTo) {
    return Status::Error("an answer to request " + std::to_string(responseTo) + ", not to " +
                         std::to_string(requestTo));
  }
  switch (const std::int32_t opCode = Int32At(message, 12)) {
    case kOpMsg:
      return ReadMsgReply(message);
    case kOpReply:
      return ReadLegacyReply(message);
    case kOpCompressed:
      return Status::Error("a compressed message, which was not offered");
    default:
      return Status::Error("a message of unknown kind " + std::to_string(opCode));
  }
}

bool IsDocument(std::string_view bytes) {
  bson_t document;
  // The bytes are borrowed, not copied, so document needs no bson_destroy. It fails when the
  // stated length differs from the size given.
  if (!bson_init_static(&document, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                        bytes.size())) {
    return false;
  }
  // Each field in turn, its size checked against what is left: a nested
  // document is checked by whoever goes into it, so that no depth of
  // nesting can exhaust a stack here.
  bson_iter_t field;
  if (!bson_iter_init(&field, &document)) return false;
  // The iterator stops both at the end and at a corrupt field; only err_off tells the two apart.
  while (bson_iter_next(&field)) {
  }
  return field.err_off == 0;
}

}  // namespace wire
