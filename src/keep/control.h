// The keeper's control requests: one line from a command, one line back,
// on a connection of their own to the keeper's socket.
//
// A control connection opens with "LSKP", which no database message can:
// read as a message's length those bytes would make it over a gigabyte. So
// the keeper tells the two kinds of connection apart by their first four
// bytes.
//
//   LSKP/1 probe <user@host:port>\n    is this the kept connection to that login?
//   LSKP/1 extend <user@host:port> <seconds>\n    and keep it that long after its last use
//   LSKP/1 end <user@host:port>\n    and end it
//   LSKP/1 end-any\n    end it, whatever its login (disconnect --all)
//
// Answers: "ok <user@host:port> <seconds>\n" (the login it keeps, and for
// how long after its last use; 0: until ended), or "no <why>\n".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keep {

constexpr std::string_view kControlMagic = "LSKP";
// The longest control line either way.
constexpr std::size_t kLongestControlLine = 1024;

struct ControlRequest {
  enum class Verb { kProbe, kExtend, kEnd, kEndAny };
  Verb verb = Verb::kProbe;
  std::string target;        // user@host:port; empty for kEndAny
  std::int64_t seconds = 0;  // for kExtend
};

struct ControlAnswer {
  bool ok = false;
  std::string target;        // when ok
  std::int64_t seconds = 0;  // when ok
  std::string why;           // when not
};

// The line for request, with its line feed.
std::string FormatRequest(const ControlRequest& request);
// A line (without its line feed) read back; nullopt when it is not one.
std::optional<ControlRequest> ParseRequest(std::string_view line);

std::string FormatAnswer(const ControlAnswer& answer);
std::optional<ControlAnswer> ParseAnswer(std::string_view line);

}  // namespace keep
