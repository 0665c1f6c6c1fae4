/*
 * Serves the arena copies that the inline path passes on: an empty text yields an empty view, any
 * other is copied into newly allocated memory.
 */
#include "host/text_arena.h"

#include <cstring>

namespace quarvex::host {

std::string_view TextArena::copy_to_new_chunk(std::string_view text) {
  if (text.empty()) return {};
  // A text of 5000 bytes exceeds 4096 and gets 5000 bytes; one of 100 gets 16384.
  const std::size_t size = text.size() > kChunk / 4 ? text.size() : kChunk;
  chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
  char* chunk = chunks_.back().get();
  std::memcpy(chunk, text.data(), text.size());
  if (size != kChunk) return {chunk, text.size()};  // a large text's own; the current chunk stays
  next_ = chunk + text.size();
  left_ = size - text.size();
  return {chunk, text.size()};
}

}  // namespace quarvex::host
