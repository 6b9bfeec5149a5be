// Small text edits the command layer's output needs.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Without trailing white space (blank, tab, line feed, carriage return,
// vertical tab, form feed).
std::string TrimRight(std::string_view text);

// Without leading and trailing white space.
std::string Trim(std::string_view text);

// Replaces every occurrence of marker in text with value.
void ReplaceAll(std::string& text, std::string_view marker, std::string_view value);

}  // namespace cli
