#include "cmd/ping.h"

#include <unistd.h>

#include "base/write.h"

namespace cmd {

Status RunPing(Program& program) {
  if (!program.mongoClient) return Status::Error("no database connection");
  if (Status pinged = program.mongoClient->Ping(); !pinged.ok()) return pinged;
  // A confirmation that could not be written must not pass for success.
  return WriteAll(program.standardOutput, "success\n");
}

}  // namespace cmd
