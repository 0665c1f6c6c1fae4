// A minimal client for tests of the harness: reads the call message, sends hand-made
// requests through the dispatch closure in the input buffer (as the Rust client reuses it),
// and writes the final reply.
#pragma once

#include <cstring>
#include <vector>

#include "bridge/abi.h"
#include "tests/simhost/hex.h"

namespace quarvex::simhost::testing {

class RawClient {
 public:
  explicit RawClient(abi::BridgeConfig config) : config_(config), buffer_(config.input) {
    message_.assign(buffer_.data, buffer_.data + buffer_.len);
  }

  const std::vector<std::uint8_t>& message() const { return message_; }
  // The message's u32 number `index` (little-endian, as every integer of the bridge).
  std::uint32_t word(int index) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | message_[4 * static_cast<std::size_t>(index) + i];
    return v;
  }
  std::uint32_t call_site() const { return word(1); }
  std::uint32_t args() const { return word(3); }
  std::uint32_t item() const { return word(4); }

  // One round trip; the reply as hex.
  std::string send(const std::vector<std::uint8_t>& request) {
    write(request);
    buffer_ = config_.dispatch.call(config_.dispatch.env, buffer_);
    return to_hex(std::vector<std::uint8_t>(buffer_.data, buffer_.data + buffer_.len));
  }
  std::string send(std::string_view request_hex) { return send(hex(request_hex)); }

  // The final reply in the same buffer, handed back to the compiler.
  abi::Buffer reply(std::string_view reply_hex) {
    write(hex(reply_hex));
    return buffer_;
  }
  abi::Buffer& buffer() { return buffer_; }

 private:
  void write(const std::vector<std::uint8_t>& bytes) {
    buffer_.len = 0;
    if (buffer_.capacity < bytes.size()) buffer_ = buffer_.reserve(buffer_, bytes.size());
    if (!bytes.empty()) std::memcpy(buffer_.data, bytes.data(), bytes.size());
    buffer_.len = bytes.size();
  }

  abi::BridgeConfig config_;
  abi::Buffer buffer_;
  std::vector<std::uint8_t> message_;
};

}  // namespace quarvex::simhost::testing
