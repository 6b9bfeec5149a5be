/*
 * Checks the text lines that a command and the keeper exchange: requests, which open with a
 * versioned prefix and a verb, and answers, which open with ok or no. The Format functions end a
 * line with a newline, and the Parse functions take it without one, so the tests drop the last
 * character before reading a line back. A line that does not fit the form gives an empty optional.
 */
#include "keep/control.h"

#include <gtest/gtest.h>

namespace keep {
namespace {

using Verb = ControlRequest::Verb;

TEST(ControlRequest, LinesAsTheKeeperReadsThem) {
  EXPECT_EQ(FormatRequest({Verb::kProbe, "root@10.0.0.1:22", 0}),
            "LSKP/1 probe root@10.0.0.1:22\n");
  // Of the four verbs, extend alone writes its seconds, and end-any writes no target either.
  EXPECT_EQ(FormatRequest({Verb::kExtend, "root@[::1]:2222", 600}),
            "LSKP/1 extend root@[::1]:2222 600\n");
  EXPECT_EQ(FormatRequest({Verb::kEnd, "a@b:1", 0}), "LSKP/1 end a@b:1\n");
  EXPECT_EQ(FormatRequest({Verb::kEndAny, "", 0}), "LSKP/1 end-any\n");
}

TEST(ControlRequest, StartsWithWhatNoDatabaseMessageCan) {
  const std::string line = FormatRequest({Verb::kProbe, "a@b:1", 0});
  EXPECT_EQ(line.substr(0, kControlMagic.size()), kControlMagic);
  // Read as a message's little-endian length: over a gigabyte.
  const unsigned length = static_cast<unsigned char>(line[0]) |
                          static_cast<unsigned char>(line[1]) << 8 |
                          static_cast<unsigned char>(line[2]) << 16 |
                          static_cast<unsigned>(static_cast<unsigned char>(line[3])) << 24;
  // L, S, K and P read this way give 0x504B534C, which is 1347113804 and so above 1073741824.
  EXPECT_GT(length, 1u << 30);
}

TEST(ControlRequest, ReadBackAsWritten) {
  // Extending by 0 seconds is a valid request, distinct from an extend whose number is missing,
  // which is refused.
  for (const ControlRequest& request :
       {ControlRequest{Verb::kProbe, "root@10.0.0.1:22", 0},
        ControlRequest{Verb::kExtend, "u@h:1", 0}, ControlRequest{Verb::kExtend, "u@h:1", 86400},
        ControlRequest{Verb::kEnd, "u@h:1", 0}, ControlRequest{Verb::kEndAny, "", 0}}) {
    std::string line = FormatRequest(request);
    line.pop_back();
    std::optional<ControlRequest> parsed = ParseRequest(line);
    ASSERT_TRUE(parsed.has_value()) << line;
    EXPECT_EQ(parsed->verb, request.verb);
    EXPECT_EQ(parsed->target, request.target);
    EXPECT_EQ(parsed->seconds, request.seconds);
  }
}

TEST(ControlRequest, RefusesWhatItDoesNotKnow) {
  // Reading is strict: a doubled space, a lower-case prefix, a negative number or a unit as in 5m
  // spoils the whole line.
  for (const char* line :
       {"", "LSKP/1", "LSKP/1 probe", "LSKP/2 probe u@h:1", "LSKP/1 probe u@h:1 extra",
        "LSKP/1 extend u@h:1", "LSKP/1 extend u@h:1 -5", "LSKP/1 extend u@h:1 5m", "LSKP/1 end",
        "LSKP/1 end-any now", "LSKP/1 stop u@h:1", "LSKP/1 probe  u@h:1", "lskp/1 probe u@h:1"}) {
    EXPECT_FALSE(ParseRequest(line).has_value()) << line;
  }
}

TEST(ControlAnswer, ReadBackAsWritten) {
  std::string ok = FormatAnswer({true, "root@h:22", 600, ""});
  EXPECT_EQ(ok, "ok root@h:22 600\n");
  ok.pop_back();
  std::optional<ControlAnswer> parsed = ParseAnswer(ok);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->ok);
  EXPECT_EQ(parsed->target, "root@h:22");
  EXPECT_EQ(parsed->seconds, 600);

  // The reason runs to the end of the line, spaces included, whereas an ok line with one word too
  // many is refused.
  std::string no = FormatAnswer({false, "", 0, "this keeps root@h:22"});
  EXPECT_EQ(no, "no this keeps root@h:22\n");
  no.pop_back();
  parsed = ParseAnswer(no);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_FALSE(parsed->ok);
  EXPECT_EQ(parsed->why, "this keeps root@h:22");
}

TEST(ControlAnswer, RefusesWhatIsNoAnswer) {
  for (const char* line : {"", "ok", "ok root@h:22", "ok root@h:22 x", "ok root@h:22 -1",
                           "yes root@h:22 600", "ok root@h:22 600 more"}) {
    EXPECT_FALSE(ParseAnswer(line).has_value()) << line;
  }
}

}  // namespace
}  // namespace keep
