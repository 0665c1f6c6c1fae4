// Byte encoding of the bridge: little-endian integers, length-prefixed strings, tagged
// options and results. Identical in both families; only method tags and argument order differ.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "bridge/abi.h"

namespace quarvex::host::wire {

// An integer of the wire at `at`, least significant byte first on every host; compilers make
// one load or store of it where the machine's order is the same.
template <class T>
[[gnu::always_inline]] inline T load_le(const std::uint8_t* at) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(at[i]) << (8 * i));
  return v;
}
template <class T>
[[gnu::always_inline]] inline void store_le(std::uint8_t* at, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Appends to a buffer, growing it only through the buffer's own `reserve`.
class Writer {
 public:
  explicit Writer(abi::Buffer& buffer) : buffer_(buffer) {}

  void bytes(const void* data, std::size_t n) {
    if (n == 0) return;  // an empty text may have no storage, and memcpy takes no null
    if (buffer_.capacity - buffer_.len < n) buffer_ = buffer_.reserve(buffer_, n);
    std::memcpy(buffer_.data + buffer_.len, data, n);
    buffer_.len += n;
  }
  void u8(std::uint8_t v) { bytes(&v, 1); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void u32(std::uint32_t v) { integer(v); }
  void usize(std::uint64_t v) { integer(v); }
  void str(std::string_view s) {
    usize(s.size());
    bytes(s.data(), s.size());
  }

  // Room for `n` more bytes, filled by a `Fields` run and ended with `commit`: one capacity
  // check for a whole token tree.
  std::uint8_t* room(std::size_t n) {
    if (buffer_.capacity - buffer_.len < n) buffer_ = buffer_.reserve(buffer_, n);
    return buffer_.data + buffer_.len;
  }
  void commit(const std::uint8_t* end) {
    buffer_.len = static_cast<std::size_t>(end - buffer_.data);
  }

 private:
  template <class T>
  void integer(T v) {
    store_le(room(sizeof v), v);
    buffer_.len += sizeof v;
  }

  abi::Buffer& buffer_;
};

// Fields written one after another into room a Writer made; the position stays in a register.
struct Fields {
  std::uint8_t* at;

  void u8(std::uint8_t v) { *at++ = v; }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void u32(std::uint32_t v) {
    store_le(at, v);
    at += 4;
  }
  void usize(std::uint64_t v) {
    store_le(at, v);
    at += 8;
  }
  void bytes(std::string_view s) {
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    at += s.size();
  }
  void str(std::string_view s) {
    usize(s.size());
    bytes(s);
  }
};

// Reads a reply front to back; running past its end is a fault of the peer.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t len) : p_(data), end_(data + len) {}

  std::uint8_t u8() { return *take(1); }
  bool boolean() { return as_bool(u8()); }
  std::uint32_t u32() { return load_le<std::uint32_t>(take(4)); }
  std::uint64_t usize() { return load_le<std::uint64_t>(take(8)); }
  // A view into the reply; copy it before the buffer is reused.
  std::string_view str() {
    std::uint64_t n = usize();
    if (n > static_cast<std::uint64_t>(end_ - p_)) truncated();
    return {reinterpret_cast<const char*>(take(n)), static_cast<std::size_t>(n)};
  }
  // The next `n` bytes at once, one check for several fixed-size fields (read them with
  // `load_u32` and `as_bool`).
  const std::uint8_t* fields(std::size_t n) { return take(n); }
  static std::uint32_t load_u32(const std::uint8_t* at) { return load_le<std::uint32_t>(at); }
  static bool as_bool(std::uint8_t v) {
    if (v > 1) malformed_bool();
    return v == 1;
  }
  bool at_end() const { return p_ == end_; }
  // Where reading stands and where the reply ends, for a decoder that reads a run of values
  // with pointers of its own and then moves the reader to where it stopped.
  const std::uint8_t* position() const { return p_; }
  const std::uint8_t* end() const { return end_; }
  void move_to(const std::uint8_t* at) { p_ = at; }
  static std::uint64_t load_u64(const std::uint8_t* at) { return load_le<std::uint64_t>(at); }
  [[noreturn]] static void truncated();
  [[noreturn]] static void malformed_bool();
  // What is left to read, as it stands in the reply.
  std::string_view rest() const {
    return {reinterpret_cast<const char*>(p_), static_cast<std::size_t>(end_ - p_)};
  }

 private:
  const std::uint8_t* take(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) truncated();
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace quarvex::host::wire
