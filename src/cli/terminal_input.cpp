#include "cli/terminal_input.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "base/write.h"

namespace cli {
namespace {

// Signals that end a process at the terminal while it waits for a line.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// The terminal settings to put back if a signal ends the read: a handler can
// reach nothing else. Set only while echo is off.
volatile sig_atomic_t gEchoOff = 0;
struct termios gSaved;

void RestoreAndReraise(int signal) {
  if (gEchoOff) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
  gEchoOff = 0;
  (void)::signal(signal, SIG_DFL);
  (void)::raise(signal);
}

// Turns echo off for its lifetime and restores the terminal afterwards, also
// when a signal ends the process meanwhile.
class EchoOff {
 public:
  EchoOff() {
    if (::tcgetattr(STDIN_FILENO, &gSaved) != 0) return;
    struct termios quiet = gSaved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    struct sigaction action {};
    action.sa_handler = RestoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &action, &previous_[i]);
    }
    gEchoOff = 1;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) gEchoOff = 0;
  }
  ~EchoOff() {
    if (gEchoOff) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gSaved);
    gEchoOff = 0;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  struct sigaction previous_[std::size(kEndingSignals)]{};
};

// Reads byte by byte so that nothing after the line is taken from the
// terminal.
std::optional<std::string> ReadLine() {
  std::string line;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

bool CanAsk() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> AskTerminal(const std::string& prompt, bool echo) {
  (void)WriteAll(STDERR_FILENO, prompt);
  if (echo) return ReadLine();
  std::optional<std::string> line;
  {
    EchoOff quiet;
    line = ReadLine();
  }
  (void)WriteAll(STDERR_FILENO, "\n");
  return line;
}

}  // namespace cli
