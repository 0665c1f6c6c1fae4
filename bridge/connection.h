// The bridge backend: the call's connection to the compiler's dispatch channel, with the buffer
// reused for every request. One per call, current on its thread while the call runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "bridge/abi.h"
#include "host/backend.h"
#include "bridge/protocol.h"
#include "host/token_model.h"
#include "bridge/wire.h"

namespace quarvex::host {

// Argument types of requests, each encoded as the bridge expects.
struct StreamRef {  // a stream passed by reference: stays valid
  std::uint32_t handle;
};
struct StreamOwned {  // a stream passed by value: the compiler consumes it
  std::uint32_t handle;
};
struct OptionalStream {  // Option<TokenStream> by value; 0 = None
  std::uint32_t handle;
};
struct TreesArg {  // Vec<TokenTree> by value; group streams are consumed
  std::span<TokenTree> trees;
};
struct StreamsArg {  // Vec<TokenStream> by value
  std::span<TokenStream> streams;
};
struct SpanArg {  // a span handle (spans are copied, never consumed)
  Span span;
};

class Connection final : public Backend {
 public:
  Connection(const Protocol& protocol, abi::Buffer buffer, abi::Closure dispatch, Span call_site,
             Span mixed_site);
  ~Connection();

  const Protocol& protocol() const { return protocol_; }

  Span mixed_site() override;
  Span resolved_at(Span span, Span other) override;
  std::uint32_t from_str(std::string_view source) override;
  std::uint32_t concat_trees(std::uint32_t base, std::span<TokenTree> trees) override;
  std::uint32_t concat_streams(std::uint32_t base, std::span<TokenStream> streams) override;
  std::vector<TokenTree> into_trees(std::uint32_t stream) override;
  std::uint32_t splice_trees(std::uint32_t stream, std::size_t at,
                             std::span<TokenTree> trees) override;
  void into_records(std::uint32_t stream, TreeRecords& records) override;
  std::uint32_t clone(std::uint32_t stream) override;
  bool is_empty(std::uint32_t stream) override;
  std::string to_string(std::uint32_t stream) override;
  void drop(std::uint32_t stream) override;
  Literal string_literal(std::string_view text) override;
  Literal plain_string_literal(std::string_view text) override;
  Literal literal_from_str(std::string_view text) override;
  std::optional<std::string_view> normalize_ident(std::string_view text) override;

  // Sends one request and returns a reader positioned after the reply's Ok tag. A failure
  // reply raises the host-failure panic with the compiler's text.
  template <class... Args>
  wire::Reader call(Method method, const Args&... args) {
    begin(method);
    wire::Writer w(buffer_);
    if (protocol_.reversed_arguments) {
      write_reversed(w, std::forward_as_tuple(args...), std::index_sequence_for<Args...>{});
    } else {
      (encode(w, args), ...);
    }
    return send();
  }

  // Decoding of values that replies carry. Texts are views into what `r` reads: the caller
  // keeps them (the buffer is reused by the next request).
  Literal read_literal(wire::Reader& r);

  // Hands the buffer back (for the final reply); the connection is unusable afterwards.
  abi::Buffer take_buffer();

 private:
  template <class Tuple, std::size_t... I>
  void write_reversed(wire::Writer& w, const Tuple& args, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    (encode(w, std::get<n - 1 - I>(args)), ...);
  }

  static void encode(wire::Writer& w, StreamRef s) { w.u32(s.handle); }
  static void encode(wire::Writer& w, StreamOwned s) { w.u32(s.handle); }
  static void encode(wire::Writer& w, SpanArg s) { w.u32(s.span.handle); }
  static void encode(wire::Writer& w, OptionalStream s);
  static void encode(wire::Writer& w, std::string_view s) { w.str(s); }
  static void encode(wire::Writer& w, TreesArg t);
  static void encode(wire::Writer& w, StreamsArg s);
  static void encode(wire::Writer& w, TokenTree& tree);

  void begin(Method method);
  wire::Reader send();
  // The compiler's failure reply (its panic) raised as the host-failure panic; out of line, so
  // that sending a request stays small.
  [[noreturn, gnu::cold, gnu::noinline]] static void raise_failure_reply(const abi::Buffer& reply);
  // Sends `into_trees` for `stream` and keeps the reply's trees in the arena, to decode.
  wire::Reader trees_of(std::uint32_t stream);
  template <class Out>
  void decode_trees(wire::Reader& r, Out& out);

  const Protocol& protocol_;
  abi::Buffer buffer_;
  bool owns_buffer_ = true;
  abi::Closure dispatch_;
  Span mixed_site_;
  // Room for escaping string literals, reused by each (the result goes to the arena).
  std::string escaped_;
};

}  // namespace quarvex::host
