// Byte fixtures written as hex text ("0e 01000000"; anything but hex digits is ignored), with
// helpers that spell out strings and integers the way the bridge encodes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex::simhost::testing {

inline std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  int pending = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else {
      continue;
    }
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(pending * 16 + v));
      pending = -1;
    }
  }
  return out;
}

inline std::string to_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// usize length + bytes, as hex.

inline std::string u32_hex(std::uint32_t v) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return to_hex(bytes);
}

inline std::string usize_hex(std::uint64_t v) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return to_hex(bytes);
}

// usize length + bytes, as hex.
inline std::string str_hex(std::string_view s) {
  return usize_hex(s.size()) + to_hex(std::vector<std::uint8_t>(s.begin(), s.end()));
}

}  // namespace quarvex::simhost::testing
