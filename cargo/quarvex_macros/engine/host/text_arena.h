// Storage for the texts of one call (identifier names, literal symbols). Texts live until the
// call ends, like the call's handles; one bump allocation per text, no free per token.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace quarvex::host {

class TextArena {
 public:
  std::string_view copy(std::string_view text);

 private:
  static constexpr std::size_t kChunk = std::size_t{16} * 1024;
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace quarvex::host
