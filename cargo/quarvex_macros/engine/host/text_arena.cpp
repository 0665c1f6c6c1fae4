#include "host/text_arena.h"

#include <cstring>

namespace quarvex::host {

std::string_view TextArena::copy(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > left_) {
    std::size_t size = text.size() > kChunk / 4 ? text.size() : kChunk;
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    char* chunk = chunks_.back().get();
    if (size != kChunk) {
      // A large text gets a chunk of its own; the current chunk stays in use.
      std::memcpy(chunk, text.data(), text.size());
      return {chunk, text.size()};
    }
    next_ = chunk;
    left_ = size;
  }
  char* at = next_;
  std::memcpy(at, text.data(), text.size());
  next_ += text.size();
  left_ -= text.size();
  return {at, text.size()};
}

}  // namespace quarvex::host
