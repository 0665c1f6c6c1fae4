/*
 * Carries one macro call from the compiler's input buffer to the reply buffer. Each generated
 * entry point fixes a variant and goes through run_attribute and run_macro to serve, which decodes
 * the call message, opens a Connection, runs the expansion function and encodes the stream it
 * returns. Exceptions stop in run_macro: they become an encoded failure in a buffer allocated
 * here, except std::bad_alloc, which aborts the process.
 */
#include "bridge/run.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "bridge/connection.h"
#include "bridge/wire.h"
#include "host/panic.h"
#include "src/corresponds.h"

namespace quarvex {
namespace {

using host::Connection;
using host::Span;
using host::TokenStream;

[[noreturn]] void out_of_memory() {
  std::fputs("quarvex_macros: memory allocation failed; aborting\n", stderr);
  std::abort();
}

// Buffers the library makes itself (the failure reply) carry its own grow and free functions;
// the compiler calls them, so they must never unwind.
extern "C" abi::Buffer own_buffer_reserve(abi::Buffer b, std::size_t additional) noexcept {
  // Grows to the larger of double the capacity and the size needed: with len 5 and capacity 5, one
  // more byte gives 10, while 20 more give 25.
  std::size_t wanted = b.len + additional;
  std::size_t capacity = b.capacity * 2 > wanted ? b.capacity * 2 : wanted;
  void* data = std::realloc(b.data, capacity);
  if (data == nullptr) out_of_memory();
  b.data = static_cast<std::uint8_t*>(data);
  b.capacity = capacity;
  return b;
}

extern "C" void own_buffer_drop(abi::Buffer b) noexcept {
  std::free(b.data);
}

// Needs no storage yet, since realloc treats a null pointer like malloc and free ignores one.
abi::Buffer new_own_buffer() {
  return abi::Buffer{nullptr, 0, 0, own_buffer_reserve, own_buffer_drop};
}

struct CallMessage {
  Span call_site;
  Span mixed_site;
  std::uint32_t args = 0;
  std::uint32_t item = 0;
};

// ExpnGlobals (def_site, call_site, mixed_site), then the argument and the item stream.
CallMessage read_call_message(const abi::Buffer& input) {
  host::wire::Reader r(input.data, input.len);
  // def_site is read only to move past it; nothing here uses it.
  r.u32();
  CallMessage message;
  message.call_site = Span{r.u32()};
  message.mixed_site = Span{r.u32()};
  message.args = r.u32();
  message.item = r.u32();
  if (!r.at_end()) panic("unexpected bytes after the call message");
  return message;
}

abi::Buffer failure_reply(const Panic& panic) {
  abi::Buffer reply = new_own_buffer();
  host::wire::Writer w(reply);
  w.u8(1);  // Err(PanicMessage)
  if (panic.payload() == Panic::Payload::NoText) {
    w.u8(1);  // None
  } else {
    w.u8(0);
    w.str(panic.text());
  }
  return reply;
}

abi::Buffer serve(host::Variant variant, abi::BridgeConfig config, AttributeMacro expand) {
  // Comes first so that a panic while decoding the message already passes through the filter.
  install_panic_filter(config.force_show_panics);
  CallMessage message;
  try {
    message = read_call_message(config.input);
  } catch (...) {
    config.input.drop(config.input);  // no connection holds it yet
    throw;
  }
  Connection connection(host::protocol_for(variant), config.input, config.dispatch,
                        message.call_site, message.mixed_site);
  std::uint32_t result = 0;
  {
    host::CurrentBackend current(connection);
    result = expand(TokenStream(message.args), TokenStream(message.item)).release();
  }
  abi::Buffer reply = connection.take_buffer();
  // Drops the old contents but keeps the storage, so the reply is written from its start.
  reply.len = 0;
  host::wire::Writer w(reply);
  w.u8(0);  // Ok(Option<TokenStream>)
  // Handle 0 means no stream and gives the bytes 0, 1; handle 7 gives 0, 0, 7, 0, 0, 0.
  if (result == 0) {
    w.u8(1);
  } else {
    w.u8(0);
    w.u32(result);
  }
  return reply;
}

}  // namespace

abi::Buffer run_macro(host::Variant variant, abi::BridgeConfig config,
                      AttributeMacro expand) noexcept {
  try {
    try {
      return serve(variant, config, expand);
    } catch (const Panic& panic) {
      // Unwinding has already destroyed serve's connection, so the reply needs a buffer of its
      // own.
      return failure_reply(panic);
    } catch (const std::bad_alloc&) {
      out_of_memory();
    } catch (...) {
      return failure_reply(Panic::without_text());
    }
  } catch (...) {
    // Only writing the failure reply itself could get here (out of memory).
    out_of_memory();
  }
}

abi::Buffer run_attribute(host::Variant variant, abi::BridgeConfig config) noexcept {
  return run_macro(variant, config, &corresponds);
}

#define QUARVEX_VARIANT(enumerator, ...)                                      \
  extern "C" abi::Buffer quarvex_run_##enumerator(abi::BridgeConfig config) { \
    return run_attribute(host::Variant::enumerator, config);                  \
  }
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
#undef QUARVEX_UNSUPPORTED_FROM

}  // namespace quarvex
