// Terminal input: questions to the person at the terminal, for the rare
// moments a command needs an answer (a password, whether to trust a key).
// Only ever used when standard input and standard error are both terminals,
// so that pipes, files, cron and CI never wait for an answer.
#pragma once

#include <optional>
#include <string>

namespace cli {

// Whether a person can be asked: standard input and standard error are
// terminals.
bool CanAsk();

// Writes prompt to standard error and reads one line from standard input,
// returned without its line feed. With echo false the typed characters are
// not shown (the terminal's echo is off while reading, and restored even when
// the read is interrupted by a signal), and a line feed is written after.
// nullopt at end of input or on a read error.
std::optional<std::string> AskTerminal(const std::string& prompt, bool echo);

}  // namespace cli
