/*
 * Carries the engine's token streams, trees and literals across the C table `host_` to the glue
 * and back. An operation typically hands the table an out-parameter and passes the status to
 * `check`, which turns a failure into a panic that unwinds the engine. On the way out,
 * `concat_trees` flattens trees into C records and gives up their stream handles; on the way in,
 * `into_trees` takes ownership of the handles it receives and rebuilds each tree through
 * `read_tree`. Texts from the glue last only until its next operation, so they are copied, into
 * the arena or a string, before another call is made.
 */
#include "glue/glue_backend.h"

#include "glue/literal_text.h"
#include "host/panic.h"

namespace quarvex::host {
namespace {

// Borrows the bytes: the text must outlive the call it is passed to. The length travels along, so
// no terminator is needed.
quarvex_glue_text text_of(std::string_view text) {
  return {text.data(), text.size()};
}

// An empty text may come with any pointer, so `data` is not looked at when the length is 0.
std::string_view view_of(quarvex_glue_text text) {
  return text.len == 0 ? std::string_view{} : std::string_view(text.data, text.len);
}

}  // namespace

void GlueBackend::check(std::uint8_t status) {
  if (status == 0) return;
  quarvex_glue_text text{};
  // `failure` returns 0 when the caught panic had no text, which is kept apart from a panic whose
  // text is empty.
  if (host_.failure(host_.state, &text) == 0) raise_host_failure(Panic::without_text());
  raise_host_failure(Panic::with_owned(std::string(view_of(text))));
}

Span GlueBackend::resolved_at(Span span, Span other) {
  std::uint32_t resolved = 0;
  check(host_.resolved_at(host_.state, span.handle, other.handle, &resolved));
  return Span{resolved};
}

std::uint32_t GlueBackend::from_str(std::string_view source) {
  std::uint32_t stream = 0;
  check(host_.from_str(host_.state, text_of(source), &stream));
  return stream;
}

std::uint32_t GlueBackend::concat_trees(std::uint32_t base, std::span<TokenTree> trees) {
  // The records start zeroed, so fields that a kind does not set reach the glue as 0 or as an
  // empty text.
  std::vector<quarvex_glue_tree> out(trees.size());
  // Literals go as text; their texts are collected first, since appending may move them.
  std::string literals;
  // Entry n is the offset in `literals` just past the n-th literal sent as text. For `1` and
  // `"ab"` the buffer holds `1"ab"` and the ends are 1 and 5, so the second text starts at 1 and
  // is 4 long.
  std::vector<std::size_t> literal_ends;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    TokenTree& tree = trees[i];
    quarvex_glue_tree& t = out[i];
    if (tree.is_group()) {
      Group& g = tree.group();
      t.kind = QUARVEX_GLUE_GROUP;
      // The plain cast needs `Delimiter` to number its values as the ABI does, from 0 for
      // parenthesis to 3 for none; `read_tree` casts back on the same terms.
      t.delimiter = static_cast<std::uint8_t>(g.delimiter());
      // Ownership moves to the record here, as the glue consumes the streams of groups.
      t.stream = g.stream().release();
      t.span = g.span().handle;
      t.span_open = g.span_open().handle;
      t.span_close = g.span_close().handle;
    } else if (tree.is_punct()) {
      const Punct& p = tree.punct();
      t.kind = QUARVEX_GLUE_PUNCT;
      t.ch = static_cast<std::uint8_t>(p.as_char());
      t.flag = p.spacing() == Spacing::Joint ? 1 : 0;
      t.span = p.span().handle;
    } else if (tree.is_ident()) {
      const Ident& id = tree.ident();
      t.kind = QUARVEX_GLUE_IDENT;
      t.flag = id.is_raw() ? 1 : 0;
      t.span = id.span().handle;
      t.text = text_of(id.name());
    } else {
      const Literal& lit = tree.literal();
      t.kind = QUARVEX_GLUE_LITERAL;
      t.span = lit.span().handle;
      // One the glue read goes back as it read it: its text may be one the compiler's lexer
      // flagged, which no literal parses from again.
      t.stream = lit.original();
      // The handle alone identifies the literal, so its text stays empty and no entry is added to
      // `literal_ends`.
      if (t.stream != 0) continue;
      literals += lit.to_string();
      literal_ends.push_back(literals.size());
    }
  }
  std::size_t next = 0, start = 0;
  for (quarvex_glue_tree& t : out) {
    // Must skip the same records as the first loop did, or `next` would no longer match the
    // literal it stands for.
    if (t.kind != QUARVEX_GLUE_LITERAL || t.stream != 0) continue;
    t.text = {literals.data() + start, literal_ends[next] - start};
    start = literal_ends[next++];
  }
  std::uint32_t stream = 0;
  check(host_.concat_trees(host_.state, base, out.data(), out.size(), &stream));
  return stream;
}

std::uint32_t GlueBackend::concat_streams(std::uint32_t base, std::span<TokenStream> streams) {
  std::vector<std::uint32_t> handles;
  handles.reserve(streams.size());
  // The handles are released, not just read, so that the `TokenStream` objects do not drop them as
  // well.
  for (TokenStream& s : streams) handles.push_back(s.release());
  std::uint32_t stream = 0;
  check(host_.concat_streams(host_.state, base, handles.data(), handles.size(), &stream));
  return stream;
}

TokenTree GlueBackend::read_tree(const quarvex_glue_tree& t) {
  switch (t.kind) {
    case QUARVEX_GLUE_GROUP: {
      // Checked before the cast, since a byte above the last enumerator would give a `Delimiter`
      // that no code expects.
      if (t.delimiter > static_cast<std::uint8_t>(Delimiter::None)) panic("unknown delimiter");
      // `DelimSpan` takes open, close, whole, while the record lists the whole span first.
      DelimSpan spans{Span{t.span_open}, Span{t.span_close}, Span{t.span}};
      return Group(static_cast<Delimiter>(t.delimiter), TokenStream(t.stream), spans);
    }
    case QUARVEX_GLUE_PUNCT:
      return Punct(static_cast<char>(t.ch), t.flag != 0 ? Spacing::Joint : Spacing::Alone,
                   Span{t.span});
    case QUARVEX_GLUE_IDENT:
      // The name has to last for the whole call, but the glue's text is gone after its next
      // operation; hence the arena copy.
      return Ident::from_host(arena().copy(view_of(t.text)), t.flag != 0, Span{t.span});
    case QUARVEX_GLUE_LITERAL: {
      const std::string_view text = view_of(t.text);
      if (std::optional<Literal> lit = literal_from_text(text, Span{t.span}, arena())) {
        // The handle stays with the literal so that `concat_trees` can send it back through
        // `original()` in place of the text.
        return Literal::kept_by_host(*lit, t.stream);
      }
      // A text that splits into no literal's parts is one the compiler's lexer flagged and
      // handed over all the same: it stays the compiler's literal, of the error kind (as the
      // bridge gives it), and goes back as it came.
      if (t.stream == 0) panic("unreadable literal `" + std::string(text) + "`");
      return Literal::kept_by_host(
          Literal::from_host(LitKind::ErrWithGuar, 0, arena().copy(text), false, {}, Span{t.span}),
          t.stream);
    }
    default:
      panic("unknown token tree kind from the glue");
  }
}

std::vector<TokenTree> GlueBackend::into_trees(std::uint32_t stream) {
  const quarvex_glue_tree* trees = nullptr;
  std::size_t len = 0;
  check(host_.into_trees(host_.state, stream, &trees, &len));
  std::vector<TokenTree> out;
  // Reading a tree makes no glue operation, so `trees` stays valid through the whole loop.
  out.reserve(len);
  // Every handle is owned from here on, also when a later tree turns out unreadable. The
  // trees are gone after the next operation, so the streams left are gathered before the
  // first drop.
  std::size_t i = 0;
  try {
    for (; i < len; ++i) out.push_back(read_tree(trees[i]));
  } catch (...) {
    std::vector<std::uint32_t> unread;
    for (++i; i < len; ++i) {
      // Only a group's `stream` is a stream handle; in a literal's record the same field names a
      // literal and must not be dropped as a stream. 0 is the empty stream, which has nothing to
      // drop.
      if (trees[i].kind == QUARVEX_GLUE_GROUP && trees[i].stream != 0) {
        unread.push_back(trees[i].stream);
      }
    }
    for (std::uint32_t handle : unread) host_.drop(host_.state, handle);
    throw;
  }
  return out;
}

std::uint32_t GlueBackend::clone(std::uint32_t stream) {
  std::uint32_t copy = 0;
  check(host_.clone(host_.state, stream, &copy));
  return copy;
}

bool GlueBackend::is_empty(std::uint32_t stream) {
  std::uint8_t empty = 0;
  check(host_.is_empty(host_.state, stream, &empty));
  return empty != 0;
}

std::string GlueBackend::to_string(std::uint32_t stream) {
  quarvex_glue_text text{};
  check(host_.to_string(host_.state, stream, &text));
  // Returns a copy, because the glue's text would not survive the next operation.
  return std::string(view_of(text));
}

void GlueBackend::drop(std::uint32_t stream) {
  host_.drop(host_.state, stream);
}

// The glue does the escaping and returns the printed literal, which is then split back into its
// parts. The kind check makes sure that it came back as an ordinary quoted string, not a raw or
// byte one.
Literal GlueBackend::string_literal(std::string_view text) {
  quarvex_glue_text printed{};
  check(host_.string_literal(host_.state, text_of(text), &printed));
  std::optional<Literal> lit = literal_from_text(view_of(printed), call_site(), arena());
  if (!lit || lit->kind() != LitKind::Str) panic("the host made no string literal");
  return *lit;
}

Literal GlueBackend::literal_from_str(std::string_view text) {
  std::uint8_t valid = 0;
  quarvex_glue_text printed{};
  check(host_.literal_from_str(host_.state, text_of(text), &valid, &printed));
  std::optional<Literal> lit;
  if (valid != 0) lit = literal_from_text(view_of(printed), call_site(), arena());
  // Reached both when the glue finds the text invalid and when its printed form does not split;
  // the message quotes the caller's text, not the printed one.
  if (!lit) panic(std::string("invalid literal: ") + std::string(text));
  return *lit;
}

std::optional<std::string_view> GlueBackend::normalize_ident(std::string_view text) {
  std::uint8_t valid = 0;
  quarvex_glue_text normalized{};
  check(host_.normalize_ident(host_.state, text_of(text), &valid, &normalized));
  // Not being an identifier is an ordinary answer here, unlike a failed operation, which has
  // already unwound from `check`.
  if (valid == 0) return std::nullopt;
  return arena().copy(view_of(normalized));
}

}  // namespace quarvex::host
