/*
 * Adds a chunk when a text does not fit the current one, and frees them all through a chain: each
 * chunk starts with a pointer to the one before.
 */
#include "host/text_arena.h"

#include <cstring>
#include <utility>

namespace quarvex::host {

namespace {

constexpr std::size_t kLink = sizeof(char*);

char* previous_of(char* chunk) {
  char* previous;
  std::memcpy(&previous, chunk, kLink);
  return previous;
}

}  // namespace

TextArena::~TextArena() {
  while (chunks_ != nullptr) delete[] std::exchange(chunks_, previous_of(chunks_));
}

std::string_view TextArena::copy_to_new_chunk(std::string_view text) {
  if (text.empty()) return {};
  // A text over a quarter chunk gets its own: 5000 bytes allocate 5000 plus the link, while 100
  // bytes open a 16384-byte chunk with 16284 left.
  const std::size_t size = text.size() > kChunk / 4 ? text.size() : kChunk;
  char* chunk = new char[kLink + size];
  std::memcpy(chunk, &chunks_, kLink);
  chunks_ = chunk;
  char* at = chunk + kLink;
  std::memcpy(at, text.data(), text.size());
  if (size != kChunk) return {at, text.size()};  // a large text's own; the current chunk stays
  next_ = at + text.size();
  left_ = size - text.size();
  return {at, text.size()};
}

}  // namespace quarvex::host
