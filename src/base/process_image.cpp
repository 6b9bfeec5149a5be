#include "base/process_image.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Extends end over text when text starts right where end is: the system
// lays arguments and environment out one after the other.
char* Contiguous(char* end, char* text) {
  if (text != end) return end;
  return text + std::strlen(text) + 1;
}

}  // namespace

ProcessImage::ProcessImage(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return;
  begin_ = argv[0];
  end_ = begin_;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) end_ = Contiguous(end_, argv[i]);
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    end_ = Contiguous(end_, *variable);
  }
}

void ProcessImage::Retitle(std::string_view title) {
  // The environment no longer points into the memory overwritten below
  // (clearenv is not on every system).
  static char* empty[] = {nullptr};
  environ = empty;
  if (begin_ == nullptr || end_ <= begin_) return;
  const auto room = static_cast<std::size_t>(end_ - begin_);
  std::memset(begin_, 0, room);
  std::memcpy(begin_, title.data(), std::min(title.size(), room - 1));
}
