// Bounds-checked reading of a file's bytes as integers of a chosen width and byte order: every
// read of a binary input goes through here, so a malformed file can fail but never read past
// its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarvex::coverage_tool {

class ByteView {
 public:
  ByteView(std::span<const std::uint8_t> bytes, bool big_endian = false)
      : bytes_(bytes), big_endian_(big_endian) {}

  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  // True when `count` bytes at `offset` lie inside the view (without overflowing).
  bool has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  // The unsigned integer of `width` bytes (1, 2, 4 or 8) at `offset`; nothing past the end.
  std::optional<std::uint64_t> uint(std::uint64_t offset, unsigned width) const;
  // `count` bytes at `offset`; nothing past the end.
  std::optional<ByteView> sub(std::uint64_t offset, std::uint64_t count) const;
  // The NUL-terminated string at `offset`; nothing when it runs off the end.
  std::optional<std::string_view> c_string(std::uint64_t offset) const;
  std::string_view text(std::size_t offset, std::size_t count) const {
    return {reinterpret_cast<const char*>(bytes_.data()) + offset, count};
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_endian_;
};

}  // namespace quarvex::coverage_tool
