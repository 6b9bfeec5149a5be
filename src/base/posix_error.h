// PosixError: a failed system call as the user reads it: what was being
// done, then the system's words for errno ("cannot open /x: No such file or
// directory").
#pragma once

#include <cstring>
#include <string>

#include "base/status.h"

inline Status PosixError(const std::string& context, int error) {
  return Status::Error(context + ": " + std::strerror(error));
}
