/*
 * Turns raw file bytes into integers, sub-views and strings, returning nothing when the requested
 * range does not fit the view.
 */
#include "tools/quarvex-coverage/byte_view.h"

#include <cstring>

namespace quarvex::coverage_tool {

std::optional<std::uint64_t> ByteView::uint(std::uint64_t offset, unsigned width) const {
  if (!has(offset, width)) return std::nullopt;
  std::uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    // Bytes are taken most significant first in either order: little-endian `34 12` is read from
    // index 1 down to 0, giving 0x1234.
    const unsigned at = big_endian_ ? i : width - 1 - i;
    value = (value << 8) | bytes_[offset + at];
  }
  return value;
}

std::optional<ByteView> ByteView::sub(std::uint64_t offset, std::uint64_t count) const {
  if (!has(offset, count)) return std::nullopt;
  // The byte order goes along, so integers in the part decode as in the whole.
  return ByteView(bytes_.subspan(offset, count), big_endian_);
}

std::optional<std::string_view> ByteView::c_string(std::uint64_t offset) const {
  if (offset >= bytes_.size()) return std::nullopt;
  // The search is limited to the bytes left in this view, so a string may not borrow its
  // terminator from what follows.
  const void* end = std::memchr(bytes_.data() + offset, 0, bytes_.size() - offset);
  if (end == nullptr) return std::nullopt;
  const std::size_t length = static_cast<const std::uint8_t*>(end) - (bytes_.data() + offset);
  return text(offset, length);
}

}  // namespace quarvex::coverage_tool
