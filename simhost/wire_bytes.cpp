/*
 * Decodes and encodes the bridge's integers, flags, tags and strings, with integers in
 * little-endian order and string lengths as eight bytes. Fixed-size reads ask `need` first, so the
 * position moves only over bytes that exist.
 */
#include "simhost/wire_bytes.h"

#include "simhost/char_classes.h"

namespace quarvex::simhost {

void ByteReader::fail(std::string message) {
  // Only the first message is kept, as later ones would follow from it. An empty message would
  // leave the reader ok.
  if (error_.empty()) error_ = std::move(message);
}

bool ByteReader::need(std::size_t n) {
  if (!ok()) return false;
  // Subtracting cannot wrap, because the position never passes the size; adding `n` to the
  // position could.
  if (bytes_.size() - pos_ < n) {
    fail("truncated request: needed " + std::to_string(n) + " more bytes at offset " +
         std::to_string(pos_) + ", " + std::to_string(bytes_.size() - pos_) + " left");
    return false;
  }
  return true;
}

std::uint8_t ByteReader::u8() {
  if (!need(1)) return 0;
  return bytes_[pos_++];
}

std::uint32_t ByteReader::u32() {
  if (!need(4)) return 0;
  std::uint32_t v = 0;
  // Starts from the highest byte: 01 02 00 00 gives 0x0201, which is 513.
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
  pos_ += 4;
  return v;
}

std::uint64_t ByteReader::usize() {
  if (!need(8)) return 0;
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
  pos_ += 8;
  return v;
}

bool ByteReader::boolean() {
  std::size_t at = pos_;
  std::uint8_t b = u8();
  // After a failed read `b` is 0, so this adds no second error and the result is false.
  if (b > 1) fail("invalid bool byte " + std::to_string(b) + " at offset " + std::to_string(at));
  return b == 1;
}

std::string ByteReader::str() {
  std::uint64_t len = usize();
  if (!ok()) return {};
  // Compared in 64 bits before the cast to size_t, so a huge length is refused before any
  // allocation.
  if (len > bytes_.size() - pos_) {
    fail("truncated request: string of " + std::to_string(len) + " bytes at offset " +
         std::to_string(pos_) + ", " + std::to_string(bytes_.size() - pos_) + " left");
    return {};
  }
  std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(len));
  if (!is_valid_utf8(s)) {
    fail("string at offset " + std::to_string(pos_) + " is not valid UTF-8");
    return {};
  }
  pos_ += static_cast<std::size_t>(len);
  return s;
}

std::uint8_t ByteReader::tag(std::uint8_t count, std::string_view what) {
  std::size_t at = pos_;
  std::uint8_t t = u8();
  // Zero is returned on failure but is also a valid tag, so the caller must look at ok() to tell
  // them apart.
  if (ok() && t >= count) {
    fail("invalid " + std::string(what) + " tag " + std::to_string(t) + " at offset " +
         std::to_string(at));
    return 0;
  }
  return t;
}

void ByteWriter::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::usize(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::str(std::string_view s) {
  usize(s.size());
  bytes_.insert(bytes_.end(), s.begin(), s.end());
}

}  // namespace quarvex::simhost
