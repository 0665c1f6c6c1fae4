// C-ABI records that cross the boundary between the compiler and the plug-in.
// Layouts follow the compiler's proc_macro bridge (`#[repr(C)]` records of pointers, `usize`
// and `u32`), so they hold on 32- and 64-bit hosts alike; they must stay trivially copyable
// aggregates so that the C++ compiler passes them by value exactly as rustc does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quarvex::abi {

struct Buffer;
using BufferReserve = Buffer (*)(Buffer, std::size_t additional);
using BufferDrop = void (*)(Buffer);

// A byte vector owned by whichever side allocated it; only its own functions grow or free it.
struct Buffer {
  std::uint8_t* data;
  std::size_t len;
  std::size_t capacity;
  BufferReserve reserve;
  BufferDrop drop;
};

// The compiler's dispatch channel: `call(env, request)` returns the reply in the same buffer.
struct Closure {
  Buffer (*call)(void* env, Buffer request);
  void* env;
};

struct BridgeConfig {
  Buffer input;
  Closure dispatch;
  bool force_show_panics;
};

using RunFunction = Buffer (*)(BridgeConfig);

// Handle counters of the grouped bridge (rustc 1.82 to 1.87): FreeFunctions, TokenStream,
// SourceFile, Span. The compiler draws handle numbers from them; the plug-in never touches them.
struct GroupedHandleCounters {
  std::atomic<std::uint32_t> free_functions;
  std::atomic<std::uint32_t> token_stream;
  std::atomic<std::uint32_t> source_file;
  std::atomic<std::uint32_t> span;
};

// Handle counters of the grouped bridge without SourceFile (rustc 1.88 to 1.94): FreeFunctions,
// TokenStream, Span.
struct GroupedNoSourceFileHandleCounters {
  std::atomic<std::uint32_t> free_functions;
  std::atomic<std::uint32_t> token_stream;
  std::atomic<std::uint32_t> span;
};

// Handle counters of the flat bridge (rustc 1.95 and later): TokenStream, Span.
struct FlatHandleCounters {
  std::atomic<std::uint32_t> token_stream;
  std::atomic<std::uint32_t> span;
};

// The first word of a `Client` record: depending on the compiler, a function returning the
// counters' address (1.82, 1.83) or the counters' address itself (1.84 and later). Typed as
// either, so that each is a constant initialiser of the table.
union ClientCounters {
  const void* address;
  void* (*getter)();
  // The word as the compiler reads it, whichever the table holds.
  const void* word() const {
    const void* w;
    std::memcpy(&w, this, sizeof w);
    return w;
  }
};
static_assert(sizeof(void* (*)()) == sizeof(const void*));

// The `Client` record of a declaration entry.
struct Client {
  ClientCounters handle_counters;
  RunFunction run;
};

struct Str {
  const char* data;
  std::size_t len;
};

// One entry of the declarations table: the C layout of the compiler's `ProcMacro` enum.
struct ProcMacroAttr {
  std::uint32_t tag;  // 1 = attribute macro; padded to a word (zero in a static table)
  Str name;
  Client client;
  // The rest of the largest variant (a derive's attribute list: a slice).
  const void* reserved[2];
};

struct ProcMacroSlice {
  const ProcMacroAttr* entries;
  std::size_t len;
};

// In words of the host: 8 bytes on x86-64 and aarch64, 4 on i686.
inline constexpr std::size_t kWord = sizeof(void*);
static_assert(sizeof(std::size_t) == kWord);
static_assert(sizeof(Buffer) == 5 * kWord);
static_assert(sizeof(Closure) == 2 * kWord);
static_assert(offsetof(BridgeConfig, force_show_panics) == 7 * kWord);
static_assert(sizeof(BridgeConfig) == 8 * kWord);
// The tag (a C enum: 4 bytes), then the variant at the next word.
static_assert(offsetof(ProcMacroAttr, name) == kWord);
static_assert(sizeof(ProcMacroAttr) == 7 * kWord);
static_assert(sizeof(ProcMacroSlice) == 2 * kWord);
static_assert(sizeof(GroupedHandleCounters) == 16);
static_assert(sizeof(FlatHandleCounters) == 8);
static_assert(std::is_trivially_copyable_v<Buffer> && std::is_trivially_copyable_v<BridgeConfig>);

}  // namespace quarvex::abi
