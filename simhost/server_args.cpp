/*
 * Decodes the arguments of one request and closes the decoding with either a go-ahead or a failure
 * reply. The readers share one ByteReader, so an error in an early argument carries through to
 * `finish`; until then a failed read yields an empty, null or zero placeholder. A caller therefore
 * reads its arguments, calls `finish`, and uses the values once that returns true. Owned handles
 * are taken out of the server's stores, while borrowed ones are looked up and stay live.
 */
#include "simhost/server_args.h"

#include <cstdio>

namespace quarvex::simhost {
namespace {

constexpr const char* kUseAfterFree = "use-after-free in `proc_macro` handle";

}  // namespace

// `take` removes the stream, so reading the same handle as owned a second time fails as a use
// after free.
Stream Server::Args::stream_owned() {
  std::uint32_t handle = in_.u32();
  // After a failed read the handle means nothing, and taking it could remove an unrelated stream.
  if (!in_.ok()) return {};
  last_stream_handle_ = handle;
  std::optional<Stream> stream = server_.streams_.take(handle);
  if (!stream) {
    in_.fail(std::string(kUseAfterFree) + " (TokenStream " + std::to_string(handle) + ")");
    return {};
  }
  return std::move(*stream);
}

const Stream* Server::Args::stream_ref() {
  std::uint32_t handle = in_.u32();
  if (!in_.ok()) return nullptr;
  last_stream_handle_ = handle;
  const Stream* stream = server_.streams_.find(handle);
  if (stream == nullptr) {
    in_.fail(std::string(kUseAfterFree) + " (TokenStream " + std::to_string(handle) + ")");
  }
  return stream;
}

bool Server::Args::option_tag() {
  return in_.tag(2, "Option") == 0 && in_.ok();
}

std::optional<Stream> Server::Args::optional_stream_owned() {
  if (!option_tag()) return std::nullopt;
  return stream_owned();
}

// Bounds a count by the bytes left. Dividing avoids the overflow that count * min_element_bytes
// could hit: with 10 bytes left and 4 per element, 10 / 4 = 2, so a count of 3 is refused.
// min_element_bytes must not be 0.
std::uint64_t Server::Args::vector_length(std::size_t min_element_bytes) {
  std::uint64_t count = in_.usize();
  if (in_.ok() && count > in_.remaining() / min_element_bytes) {
    // The compiler would try to allocate this and abort.
    in_.fail("vector of " + std::to_string(count) + " elements cannot fit in the " +
             std::to_string(in_.remaining()) + " bytes left");
    return 0;
  }
  return count;
}

std::vector<Stream> Server::Args::streams_owned() {
  std::uint64_t count = vector_length(4);
  std::vector<Stream> streams;
  for (std::uint64_t i = 0; i < count && in_.ok(); ++i) streams.push_back(stream_owned());
  return streams;
}

SpanData Server::Args::span() {
  std::uint32_t handle = in_.u32();
  if (!in_.ok()) return {};
  const SpanData* span = server_.spans_.find(handle);
  if (span == nullptr) {
    in_.fail(std::string(kUseAfterFree) + " (Span " + std::to_string(handle) + ")");
    return {};
  }
  return *span;
}

std::optional<std::string> Server::Args::optional_str() {
  if (!option_tag()) return std::nullopt;
  return in_.str();
}

Bound Server::Args::bound() {
  Bound b;
  b.kind = static_cast<Bound::Kind>(in_.tag(3, "Bound"));
  // An unbounded end carries no value, so reading one here would eat into the next argument.
  if (b.kind != Bound::Kind::Unbounded) b.value = in_.usize();
  return b;
}

HostDiagnostic Server::Args::diagnostic() {
  HostDiagnostic d;
  d.level = static_cast<HostDiagnostic::Level>(in_.tag(4, "Level"));
  d.message = in_.str();
  std::uint64_t spans = vector_length(4);
  for (std::uint64_t i = 0; i < spans && in_.ok(); ++i) d.spans.push_back(span());
  // The smallest child is a level byte plus three 8-byte lengths, for message, spans and children:
  // 1 + 3 * 8 = 25.
  std::uint64_t children = vector_length(25);
  for (std::uint64_t i = 0; i < children && in_.ok(); ++i) d.children.push_back(diagnostic());
  return d;
}

std::uint32_t Server::Args::source_file_owned() {
  std::uint32_t handle = in_.u32();
  if (!in_.ok()) return 0;
  std::optional<std::uint32_t> file = server_.source_files_.take(handle);
  if (!file) {
    in_.fail(std::string(kUseAfterFree) + " (SourceFile " + std::to_string(handle) + ")");
    return 0;
  }
  return *file;
}

// `find` leaves the handle live, so one request may name the same file twice. Failure also gives
// 0, so callers go by `finish` and not by the value.
std::uint32_t Server::Args::source_file_ref() {
  std::uint32_t handle = in_.u32();
  if (!in_.ok()) return 0;
  const std::uint32_t* file = server_.source_files_.find(handle);
  if (file == nullptr) {
    in_.fail(std::string(kUseAfterFree) + " (SourceFile " + std::to_string(handle) + ")");
    return 0;
  }
  return *file;
}

void Server::Args::free_functions_owned() {
  std::uint32_t handle = in_.u32();
  if (in_.ok() && !server_.free_functions_.take(handle)) {
    in_.fail(std::string(kUseAfterFree) + " (FreeFunctions " + std::to_string(handle) + ")");
  }
}

void Server::Args::append_tree(Stream& out) {
  std::uint8_t tag = in_.tag(4, "TokenTree");
  if (!in_.ok()) return;
  switch (tag) {
    case 0: {
      auto delimiter = static_cast<Delimiter>(in_.tag(4, "Delimiter"));
      std::optional<Stream> stream = optional_stream_owned();
      // Separate statements fix the order of these reads; C++ leaves the evaluation order of call
      // arguments open.
      SpanData open = span();
      SpanData close = span();
      SpanData entire = span();
      out.push_back(
          Tree::group(delimiter, stream ? std::move(*stream) : Stream{}, open, close, entire));
      return;
    }
    case 1: {
      std::size_t at = in_.position();
      auto ch = static_cast<char>(in_.u8());
      bool joint = in_.boolean();
      SpanData s = span();
      // Without the ok() test, an earlier read error could be taken for a bad character.
      if (in_.ok() && !is_punct_char(ch)) {
        char hex[8];
        // The cast stops sign extension: where char is signed, byte 0xe9 would otherwise format as
        // 0xffffffe9 and be cut short by the buffer.
        std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(ch));
        in_.fail(std::string("internal error: entered unreachable code (Punct character ") + hex +
                 " at offset " + std::to_string(at) + ")");
        return;
      }
      out.push_back(Tree::punct(ch, joint, s));
      return;
    }
    case 2: {
      std::string name = in_.str();
      bool raw = in_.boolean();
      SpanData s = span();
      out.push_back(Tree::ident(std::move(name), raw, s));
      return;
    }
    default: {
      auto kind = static_cast<LitKind>(in_.tag(11, "LitKind"));
      // The hash count is present for raw kinds alone; reading it for others would shift the
      // fields after it.
      std::uint8_t hashes = is_raw_kind(kind) ? in_.u8() : 0;
      std::string symbol = in_.str();
      std::optional<std::string> suffix = optional_str();
      SpanData s = span();
      push_literal(out, Tree::literal(kind, hashes, std::move(symbol), suffix.has_value(),
                                      suffix.value_or(""), s));
      return;
    }
  }
}

Stream Server::Args::trees() {
  // One byte, the tag, is the least a tree can take.
  std::uint64_t count = vector_length(1);
  Stream out;
  for (std::uint64_t i = 0; i < count && in_.ok(); ++i) append_tree(out);
  return out;
}

Stream Server::Args::tree() {
  Stream out;
  append_tree(out);
  return out;
}

bool Server::Args::finish(ByteWriter& out) {
  // Leftover bytes count as an error only if nothing failed before, because a reader that stopped
  // early has bytes left anyway.
  if (in_.ok() && in_.remaining() != 0) {
    in_.fail(std::to_string(in_.remaining()) + " bytes left over after the arguments");
  }
  if (in_.ok()) return true;
  server_.fault(in_.error());
  // Drops whatever was already written, so the reply holds the error and nothing else.
  out.bytes().clear();
  out.u8(1);  // Err(PanicMessage)
  out.u8(0);  // Some(text)
  out.str(in_.error());
  return false;
}

}  // namespace quarvex::simhost
