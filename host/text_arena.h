// Storage for the texts of one call (identifier names, literal symbols). Texts live until the
// call ends, like the call's handles; one bump allocation per text, no free per token.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace quarvex::host {

class TextArena {
 public:
  TextArena() = default;
  // The current chunk may be the arena's own room: it cannot move.
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;
  ~TextArena();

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

  // The texts of a usual call fit the arena's own room, so that a call allocates none.
  static constexpr std::size_t kRoom = std::size_t{8} * 1024;
  static constexpr std::size_t kChunk = std::size_t{16} * 1024;
  char room_[kRoom];
  char* next_ = room_;
  std::size_t left_ = kRoom;
  // The chunks allocated, the newest first; each starts with the address of the one before,
  // so that keeping them takes no allocation of its own.
  char* chunks_ = nullptr;
};

}  // namespace quarvex::host
