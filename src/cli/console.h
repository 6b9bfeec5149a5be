// Console: the two streams the command layer and the handlers write to.
// The program uses the process's standard output and error; tests capture
// both in memory.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace cli {

class Console {
 public:
  virtual ~Console() = default;
  virtual Status Out(std::string_view text) = 0;
  virtual Status Err(std::string_view text) = 0;
};

// Writes straight to file descriptors 1 and 2, one write per text.
class StandardConsole : public Console {
 public:
  Status Out(std::string_view text) override;
  Status Err(std::string_view text) override;
};

// Keeps everything written, for tests.
class CapturingConsole : public Console {
 public:
  Status Out(std::string_view text) override;
  Status Err(std::string_view text) override;
  std::string out;
  std::string err;
};

}  // namespace cli
