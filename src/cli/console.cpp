/*
 * Standard output and error go through WriteAll and pass its Status on, while the capturing
 * variants append to strings and return Ok.
 */
#include "cli/console.h"

#include "base/write.h"

namespace cli {

Status StandardConsole::Out(std::string_view text) {
  return WriteAll(1, text);
}

Status StandardConsole::Err(std::string_view text) {
  return WriteAll(2, text);
}

Status CapturingConsole::Out(std::string_view text) {
  out.append(text);
  return Status::Ok();
}

Status CapturingConsole::Err(std::string_view text) {
  err.append(text);
  return Status::Ok();
}

}  // namespace cli
