// Output: where a data command writes its result: standard output, or a file
// named with --output (opened for reading and writing, created with mode
// 0666 less the umask, cut to zero length).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace cmd {

class Output {
 public:
  // Standard output when path is empty, else the file at path, taken as
  // typed; no directory is created. Fails with "open <path>: <cause>".
  static Result<Output> Open(const std::string& path);

  Output(Output&& other) noexcept;
  Output& operator=(Output&&) = delete;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // Writes the parts as one text, with one call, unbuffered.
  Status Write(std::span<const std::string_view> parts);

  // Closes a file and reports a failed close (the data may not have reached
  // the disk); nothing to do for standard output.
  Status Close();

 private:
  Output(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;  // empty for standard output
};

// Whether the result goes to a terminal (standard output, no --output path):
// text from the device is then made inert before it is rendered.
bool GoesToTerminal(const std::string& path);

// Opens the destination, writes the text given in parts, closes it: the last
// step of a data command, taken only once its whole result is ready.
Status WriteResult(const std::string& path, std::span<const std::string_view> parts);

}  // namespace cmd
