// Storage for the texts of one call (identifier names, literal symbols). Texts live until the
// call ends, like the call's handles; one bump allocation per text, no free per token.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace quarvex::host {

class TextArena {
 public:
  // Inline for the usual case, a text that fits the current chunk.
  std::string_view copy(std::string_view text) {
    if (text.empty() || text.size() > left_) return copy_to_new_chunk(text);
    char* at = next_;
    std::memcpy(at, text.data(), text.size());
    next_ += text.size();
    left_ -= text.size();
    return {at, text.size()};
  }

 private:
  std::string_view copy_to_new_chunk(std::string_view text);

  static constexpr std::size_t kChunk = std::size_t{16} * 1024;
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace quarvex::host
