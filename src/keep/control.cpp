/*
 * Writes and reads the single-line requests and answers that commands exchange with the keeper.
 * Both parsers split a line at its blanks and check the number of words, the target and the
 * seconds before they return anything. They expect the line feed to be gone already, while both
 * formatters add it. A target must therefore contain no blank, or it would be read back as two
 * words.
 */
#include "keep/control.h"

#include <charconv>
#include <vector>

namespace keep {
namespace {

// Must begin with kControlMagic, by whose bytes the keeper tells a control request from a database
// client.
constexpr std::string_view kRequestPrefix = "LSKP/1 ";

// Two blanks in a row give an empty word between them, while one blank at the end adds no word.
// The words are views into line and must not outlive its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return words;
}

std::optional<std::int64_t> Seconds(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole word must be a number: "30s" stops before its end and is rejected, as are "-5" and a
  // value too large for 64 bits.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// A login as the keeper names it: no blank, no control character.
bool IsTarget(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and being
    // taken for control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

std::string FormatRequest(const ControlRequest& request) {
  std::string line(kRequestPrefix);
  switch (request.verb) {
    case ControlRequest::Verb::kProbe:
      line += "probe " + request.target;
      break;
    case ControlRequest::Verb::kExtend:
      line += "extend " + request.target + " " + std::to_string(request.seconds);
      break;
    case ControlRequest::Verb::kEnd:
      line += "end " + request.target;
      break;
    case ControlRequest::Verb::kEndAny:
      line += "end-any";
      break;
  }
  return line + "\n";
}

std::optional<ControlRequest> ParseRequest(std::string_view line) {
  if (!line.starts_with(kRequestPrefix)) return std::nullopt;
  line.remove_prefix(kRequestPrefix.size());
  std::vector<std::string_view> words = Words(line);
  ControlRequest request;
  // Handled first because it is the one verb without a target, which the next check demands.
  if (words.size() == 1 && words[0] == "end-any") {
    request.verb = ControlRequest::Verb::kEndAny;
    return request;
  }
  if (words.size() < 2 || !IsTarget(words[1])) return std::nullopt;
  request.target = words[1];
  if (words[0] == "probe" && words.size() == 2) {
    request.verb = ControlRequest::Verb::kProbe;
  } else if (words[0] == "end" && words.size() == 2) {
    request.verb = ControlRequest::Verb::kEnd;
  } else if (words[0] == "extend" && words.size() == 3) {
    std::optional<std::int64_t> seconds = Seconds(words[2]);
    if (!seconds) return std::nullopt;
    request.verb = ControlRequest::Verb::kExtend;
    request.seconds = *seconds;
  } else {
    return std::nullopt;
  }
  return request;
}

std::string FormatAnswer(const ControlAnswer& answer) {
  if (answer.ok) return "ok " + answer.target + " " + std::to_string(answer.seconds) + "\n";
  return "no " + answer.why + "\n";
}

std::optional<ControlAnswer> ParseAnswer(std::string_view line) {
  ControlAnswer answer;
  // Checked before splitting, since the reason is free text with blanks of its own and is kept
  // whole.
  if (line.starts_with("no ")) {
    answer.why = line.substr(3);
    return answer;
  }
  std::vector<std::string_view> words = Words(line);
  if (words.size() != 3 || words[0] != "ok" || !IsTarget(words[1])) return std::nullopt;
  std::optional<std::int64_t> seconds = Seconds(words[2]);
  if (!seconds) return std::nullopt;
  answer.ok = true;
  answer.target = words[1];
  answer.seconds = *seconds;
  return answer;
}

}  // namespace keep
