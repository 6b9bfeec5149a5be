// Writing whole texts to file descriptors, unbuffered, one call per text.
#pragma once

#include <span>
#include <string_view>

#include "base/status.h"

// Writes all of text to fd, retrying after short writes and interruptions.
// Fails with the system's description of the cause (for example "no space
// left on device").
Status WriteAll(int fd, std::string_view text);

// Writes the parts one after the other as one text, gathered into as few
// calls as the system allows (one, unless there are more than IOV_MAX parts
// or a write comes back short), so a text built in pieces needs no joining.
Status WriteAll(int fd, std::span<const std::string_view> parts);
