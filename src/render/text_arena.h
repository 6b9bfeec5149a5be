// TextArena: append-only storage for many small texts whose views must stay
// valid while more are added (a growing std::string would move them).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace render {

class TextArena {
 public:
  // Copies text into the arena; the returned view lives as long as the arena.
  std::string_view Store(std::string_view text) {
    if (text.size() > left_) Grow(text.size());
    char* at = next_;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    next_ += text.size();
    left_ -= text.size();
    return {at, text.size()};
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  void Grow(std::size_t needed) {
    const std::size_t size = needed > kBlockSize ? needed : kBlockSize;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    next_ = blocks_.back().get();
    left_ = size;
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace render
