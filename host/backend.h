// The host side of the token model: the operations that only the compiler can answer. Two
// backends serve them: the bridge client (`Connection`, bytes on rustc's proc_macro bridge,
// for the direct plug-in) and the glue backend (`GlueBackend`, a table of C functions that the
// Cargo package's Rust glue serves over the stable proc_macro API). The token model, the
// grammar and the expansion see only this interface; one backend is current on a thread while
// a call runs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/text_arena.h"
#include "host/token_model.h"

namespace quarvex::host {

class Backend {
 public:
  explicit Backend(Span call_site) : call_site_(call_site) {}
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  Span call_site() const { return call_site_; }
  // Texts of the call (identifier names, literal symbols) live here until the call ends.
  TextArena& arena() { return arena_; }

  // The call's mixed-site span, and `span` located where it is with the hygiene of `other`.
  virtual Span mixed_site() = 0;
  virtual Span resolved_at(Span span, Span other) = 0;

  // Stream handles are never 0 (0 stands for the empty stream and never reaches a backend).
  // A stream passed as `base` or inside trees is consumed; the others stay valid.
  virtual std::uint32_t from_str(std::string_view source) = 0;
  virtual std::uint32_t concat_trees(std::uint32_t base, std::span<TokenTree> trees) = 0;
  virtual std::uint32_t concat_streams(std::uint32_t base, std::span<TokenStream> streams) = 0;
  virtual std::vector<TokenTree> into_trees(std::uint32_t stream) = 0;
  // The trees of `stream` with `trees` placed before its tree number `at`. By default over
  // into_trees and concat_trees.
  virtual std::uint32_t splice_trees(std::uint32_t stream, std::size_t at,
                                     std::span<TokenTree> trees);
  // The trees of `stream` appended to `records`. By default over into_trees; a backend that
  // reads its trees one by one appends them directly.
  virtual void into_records(std::uint32_t stream, TreeRecords& records);
  virtual std::uint32_t clone(std::uint32_t stream) = 0;
  virtual bool is_empty(std::uint32_t stream) = 0;
  virtual std::string to_string(std::uint32_t stream) = 0;
  virtual void drop(std::uint32_t stream) = 0;
  // A string literal of `text` with the call-site span, escaped as the host's client escapes it.
  virtual Literal string_literal(std::string_view text) = 0;
  // The same for a text that escapes nothing (printable ASCII without `\` or `"`), which the
  // caller knows; by default as any other text.
  virtual Literal plain_string_literal(std::string_view text) { return string_literal(text); }
  // One literal parsed from text, with the call-site span; panics when it is none.
  virtual Literal literal_from_str(std::string_view text) = 0;
  // A non-ASCII identifier checked and normalised (NFC) by the compiler, its text in the
  // arena; nothing when it is no identifier.
  virtual std::optional<std::string_view> normalize_ident(std::string_view text) = 0;

 protected:
  ~Backend() = default;
  // `all` with `trees` placed before its tree number `at`, as a new stream: what splice_trees
  // does once the stream's trees are decoded.
  std::uint32_t concat_with_trees_at(std::vector<TokenTree> all, std::size_t at,
                                     std::span<TokenTree> trees);

 private:
  Span call_site_;
  TextArena arena_;
};

namespace detail {
// The only per-thread state: the backend of the call in progress. Constant-initialised, so
// that reading it inline needs no initialisation check.
extern constinit thread_local Backend* t_current_backend;
[[noreturn, gnu::cold]] void no_current_backend();
}  // namespace detail

// The backend current on this thread, or null outside a call.
inline Backend* current_backend() {
  return detail::t_current_backend;
}
// Like current_backend, but panics outside a call. Inline: every token operation asks.
inline Backend& backend() {
  Backend* current = detail::t_current_backend;
  if (current == nullptr) [[unlikely]]
    detail::no_current_backend();
  return *current;
}

// Makes a backend current for its lifetime and puts back what was there before, also when the
// call unwinds (calls on one thread nest).
class CurrentBackend {
 public:
  explicit CurrentBackend(Backend& backend);
  CurrentBackend(const CurrentBackend&) = delete;
  CurrentBackend& operator=(const CurrentBackend&) = delete;
  ~CurrentBackend();

 private:
  Backend* previous_;
};

}  // namespace quarvex::host
