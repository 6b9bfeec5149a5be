#include "cmd/ping.h"

#include <unistd.h>

#include "base/write.h"
#include "cmd/progress.h"

namespace cmd {

Status RunPing(Program& program) {
  if (!program.mongoClient) return Status::Error("no database connection");
  Status pinged = Status::Ok();
  {
    Progress waiting(!program.debug, "ping");
    pinged = program.mongoClient->Ping();
  }
  if (!pinged.ok()) return pinged;
  // A confirmation that could not be written must not pass for success.
  return WriteAll(program.standardOutput, "success\n");
}

}  // namespace cmd
