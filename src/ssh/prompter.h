// Prompter: what the SSH client may ask a person while it logs in (a
// password, a key's passphrase, whether to trust a new host key). The tunnel
// asks only when it was given one, which the program does only when a person
// sits at a terminal; without one every question counts as unanswered.
#pragma once

#include <optional>
#include <string>

namespace ssh {

class Prompter {
 public:
  virtual ~Prompter() = default;

  // Shows prompt and reads a secret without echoing it; nullopt when no
  // answer came (end of input, an error).
  virtual std::optional<std::string> AskSecret(const std::string& prompt) = 0;

  // Shows text (which ends with the question) and reads one line, without
  // its line feed; nullopt when no answer came.
  virtual std::optional<std::string> AskLine(const std::string& text) = 0;

  // Shows a line of information (a warning, a note), with its line feed.
  virtual void Tell(const std::string& line) = 0;
};

}  // namespace ssh
