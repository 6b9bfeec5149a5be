/*
 * Trims white space off strings and replaces markers in them.
 */
#include "cli/text.h"

namespace cli {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";

}  // namespace

std::string TrimRight(std::string_view text) {
  auto last = text.find_last_not_of(kWhiteSpace);
  // npos means the text is empty or all white space.
  return std::string(last == std::string_view::npos ? "" : text.substr(0, last + 1));
}

std::string Trim(std::string_view text) {
  auto first = text.find_first_not_of(kWhiteSpace);
  return first == std::string_view::npos ? "" : TrimRight(text.substr(first));
}

void ReplaceAll(std::string& text, std::string_view marker, std::string_view value) {
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
    text.replace(at, marker.size(), value);
    // Searching resumes behind the inserted value, so a value that contains the marker is not
    // expanded again.
    at += value.size();
  }
}

}  // namespace cli
