// Reading and writing the bridge's byte encoding from the compiler's side. The reader fails
// sticky: after the first error every read returns a default and the error stays recorded,
// so a decoder can read a whole request and check once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex::simhost {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t u8();
  std::uint32_t u32();
  std::uint64_t usize();
  bool boolean();
  // usize length then UTF-8 bytes (checked).
  std::string str();
  // A tag byte that must be below `count`.
  std::uint8_t tag(std::uint8_t count, std::string_view what);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string message);
  std::size_t remaining() const { return ok() ? bytes_.size() - pos_ : 0; }
  std::size_t position() const { return pos_; }

 private:
  bool need(std::size_t n);
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

class ByteWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u32(std::uint32_t v);
  void usize(std::uint64_t v);
  void boolean(bool v) { u8(v ? 1 : 0); }
  void str(std::string_view s);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace quarvex::simhost
