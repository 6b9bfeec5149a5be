/*
 * Puts the SSH client's questions and notices to the terminal, through a class that callers see
 * only as ssh::Prompter.
 */
#include "cmd/terminal_prompter.h"

#include <unistd.h>

#include "base/write.h"
#include "cli/terminal_input.h"

namespace cmd {
namespace {

class TerminalPrompter : public ssh::Prompter {
 public:
  std::optional<std::string> AskSecret(const std::string& prompt) override {
    return cli::AskTerminal(prompt, false);
  }
  std::optional<std::string> AskLine(const std::string& text) override {
    return cli::AskTerminal(text, true);
  }
  // Notices go to standard error, which keeps them out of piped results; a failed write is
  // ignored.
  void Tell(const std::string& line) override { (void)WriteAll(STDERR_FILENO, line + "\n"); }
};

}  // namespace

std::shared_ptr<ssh::Prompter> TerminalPrompterIfInteractive() {
  if (!cli::CanAsk()) return nullptr;
  return std::make_shared<TerminalPrompter>();
}

}  // namespace cmd
