// Quoting of texts in messages: double-quoted with backslash escapes, a
// single letter in single quotes, and a word list in backquotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The text between double quotes; quotes, backslashes, control characters,
// non-printable characters and invalid UTF-8 bytes are written as escapes.
std::string Quote(std::string_view text);

// One byte between single quotes, escaped like Quote does.
std::string QuoteLetter(char letter);

// The words in square brackets, separated by blanks, each between backquotes,
// or quoted by Quote when it cannot stand between backquotes.
std::string BackquoteList(const std::vector<std::string>& words);

}  // namespace cli
