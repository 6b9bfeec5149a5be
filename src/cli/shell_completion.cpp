#include "cli/shell_completion.h"

namespace cli {

Status WriteCompletionScript(Command&, Shell, bool) {
  return Status::Error("completion scripts are not built yet");
}

Status AnswerCompletionRequest(Command&, const Args&) {
  return Status::Error("completion requests are not answered yet");
}

}  // namespace cli
