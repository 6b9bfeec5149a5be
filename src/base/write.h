// Writing whole texts to file descriptors, unbuffered, one call per text.
#pragma once

#include <string_view>

#include "base/status.h"

// Writes all of text to fd, retrying after short writes and interruptions.
// Fails with the system's description of the cause (for example "no space
// left on device").
Status WriteAll(int fd, std::string_view text);
