#include "cmd/connection.h"

namespace cmd {

Status PreRun(Program&) { return Status::Ok(); }

Status PostRun(Program&) { return Status::Ok(); }

}  // namespace cmd
