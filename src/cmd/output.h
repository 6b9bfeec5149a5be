// Output: where a data command's result goes, all or nothing, in bounded
// memory.
//
// The text is gathered first: in memory up to the budget, beyond it in a
// temporary file. Nothing reaches the destination before Commit:
//   - a regular file, or a path that does not exist yet (a symlink is followed
//     to its target, and the link stays a link): the text goes to a temporary
//     file in the same directory, which Commit flushes to disk and renames
//     over the destination, so the old file stays whole after any failure or
//     signal. A replaced file keeps its mode, a new one gets 0666 less the
//     umask;
//   - standard output (the empty path), or a path that is not a regular file
//     (a FIFO, a terminal, /dev/stdout): Commit writes the text to it
//     directly, opening a path for reading and writing, created and cut to
//     zero length, as it always was.
// No temporary file outlives the Output, nor a SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace cmd {

// How much text waits in memory before the rest goes to a temporary file.
inline constexpr std::size_t kMemoryBudget = 32 << 20;

// kMemoryBudget, or the value of LANSCRY_TEST_MEMORY_BUDGET (bytes), which
// tests set low to check that a spilled result is the same.
std::size_t MemoryBudget();

// The calls whose failure after every write succeeded must still fail the
// command; tests replace them to inject such failures.
struct FileCalls {
  int (*fsync)(int fd);
  int (*close)(int fd);
};
FileCalls SystemFileCalls();

class Output {
 public:
  // Creates nothing yet: the destination is looked at once the text no
  // longer fits in memory, or at Commit.
  // standardOutput is where the empty path writes.
  explicit Output(std::string path, std::size_t budget = MemoryBudget(),
                  FileCalls calls = SystemFileCalls(), int standardOutput = 1);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Adds text to the result. Fails when the text cannot be kept (the
  // temporary file cannot be made or written; the error names the
  // destination as "open <path>: <cause>" or says "write: <cause>").
  Status Append(std::string_view text);
  Status Append(std::span<const std::string_view> parts);

  // Puts the whole text in place. On any failure the destination is as it
  // was (a regular file) and no temporary file is left.
  Status Commit();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether the result goes to a terminal (standard output, no --output path):
// text from the device is then made inert before it is rendered.
bool GoesToTerminal(const std::string& path, int standardOutput = 1);

// The last step of a data command whose result is already whole in memory:
// an Output that takes the parts and commits them.
Status WriteResult(const std::string& path, std::span<const std::string_view> parts,
                   int standardOutput = 1);

}  // namespace cmd
