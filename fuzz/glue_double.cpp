/*
 * Answers the engine's calls for tokens, spans and literals from one in-process Store and returns
 * the printed expansion. expand_through_glue puts both inputs into a fresh Store, points a copy of
 * the operation table at it and runs the engine, which calls back with the state pointer and
 * integer handles. Each handle is an index plus one into one of the Store's vectors, and taking a
 * stream empties its slot for good. Errors travel as GlueFailure up to serve, which turns them
 * into a status and a text to be fetched later.
 */
#include "fuzz/glue_double.h"

#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/glue_abi.h"
#include "host/literal_escape.h"
#include "simhost/char_classes.h"
#include "simhost/lexer.h"
#include "simhost/printer.h"

namespace quarvex::fuzz {
namespace {

using simhost::SpanData;
using simhost::Stream;
using simhost::Tree;

// A failed operation: what the Rust glue reports as the caught panic's text.
struct GlueFailure {
  std::string text;
};

// With a zero length the data pointer is not looked at, so it may be null.
std::string_view view(quarvex_glue_text t) {
  return t.len == 0 ? std::string_view{} : std::string_view(t.data, t.len);
}

// The stores of one call, as the Rust glue keeps them.
struct Store {
  // A consumed stream leaves nullopt behind and no slot is erased, so other handles keep their
  // meaning and a stale one is noticed instead of reaching a different stream.
  std::vector<std::optional<Stream>> streams;
  std::vector<SpanData> spans;
  std::vector<Tree> read_literals;
  // The answer of the last into_trees and the texts it points into; the last handed-out text.
  std::vector<quarvex_glue_tree> trees;
  // A deque, because the trees point into these strings while more are appended; a growing vector
  // would move them, and short strings keep their characters inside the object.
  std::deque<std::string> texts;
  std::string text;
  std::optional<std::string> failure;

  // Takes the stream by value: the argument may be copied from a slot of this same vector, and
  // that copy must be complete before the vector grows. The first stream gets handle 1.
  std::uint32_t add_stream(Stream s) {
    streams.emplace_back(std::move(s));
    return static_cast<std::uint32_t>(streams.size());
  }
  std::uint32_t add_span(const SpanData& s) {
    spans.push_back(s);
    return static_cast<std::uint32_t>(spans.size());
  }
  const SpanData& span(std::uint32_t handle) const {
    if (handle == 0 || handle > spans.size()) throw GlueFailure{"unknown span handle"};
    return spans[handle - 1];
  }
  // Rejects handle 0, which take accepts as an empty stream. The reference lasts only until the
  // next add_stream, which may reallocate the vector.
  std::optional<Stream>& slot(std::uint32_t handle) {
    if (handle == 0 || handle > streams.size()) throw GlueFailure{"unknown stream handle"};
    std::optional<Stream>& s = streams[handle - 1];
    if (!s) throw GlueFailure{"stream handle used after it was consumed"};
    return s;
  }
  Stream take(std::uint32_t handle) {
    if (handle == 0) return {};
    return *std::exchange(slot(handle), std::nullopt);
  }
  // There is one buffer, so the returned pointer holds only until the next text is handed out.
  quarvex_glue_text hand_out(std::string t) {
    text = std::move(t);
    return {text.data(), text.size()};
  }

  // Group contents are consumed here, so using the same child handle for two groups fails on the
  // second.
  Tree tree_from(const quarvex_glue_tree& t) {
    const SpanData& at = span(t.span);
    const std::string_view spelled = view(t.text);
    switch (t.kind) {
      case QUARVEX_GLUE_GROUP:
        // Checked before the cast below, which relies on the ABI and simhost::Delimiter sharing
        // the numbers 0 to 3.
        if (t.delimiter > 3) throw GlueFailure{"unknown delimiter"};
        return Tree::group(static_cast<simhost::Delimiter>(t.delimiter), take(t.stream),
                           span(t.span_open), span(t.span_close), at);
      case QUARVEX_GLUE_PUNCT:
        return Tree::punct(static_cast<char>(t.ch), t.flag != 0, at);
      case QUARVEX_GLUE_IDENT:
        return Tree::ident(std::string(spelled), t.flag != 0, at);
      case QUARVEX_GLUE_LITERAL: {
        // For a literal this field indexes read_literals, not streams. A nonzero value brings back
        // the kept tree, with only its span replaced; zero means the text has to be parsed.
        if (t.stream != 0) {
          if (t.stream > read_literals.size()) throw GlueFailure{"unknown literal handle"};
          Tree literal = read_literals[t.stream - 1];
          literal.span = at;
          return literal;
        }
        auto parsed = simhost::parse_literal(spelled, at);
        if (Tree* literal = std::get_if<Tree>(&parsed)) return std::move(*literal);
        throw GlueFailure{"invalid literal: " + std::string(spelled)};
      }
      default:
        throw GlueFailure{"unknown token tree kind"};
    }
  }

  // Describes one level only: a group's children become a new stream, which the engine opens with
  // another into_trees call.
  quarvex_glue_tree describe(const Tree& tree) {
    quarvex_glue_tree out{};
    out.span = add_span(tree.span);
    switch (tree.kind) {
      case Tree::Kind::Group:
        out.kind = QUARVEX_GLUE_GROUP;
        out.delimiter = static_cast<std::uint8_t>(tree.delimiter);
        out.span_open = add_span(tree.open);
        out.span_close = add_span(tree.close);
        out.stream = add_stream(tree.children.trees());
        break;
      case Tree::Kind::Punct:
        out.kind = QUARVEX_GLUE_PUNCT;
        // Goes through an unsigned byte so that a negative char isn't sign-extended into a large
        // code.
        out.ch = static_cast<std::uint8_t>(tree.ch);
        out.flag = tree.joint ? 1 : 0;
        break;
      case Tree::Kind::Ident: {
        out.kind = QUARVEX_GLUE_IDENT;
        out.flag = tree.raw ? 1 : 0;
        const std::string& name = texts.emplace_back(tree.text);
        out.text = {name.data(), name.size()};
        break;
      }
      case Tree::Kind::Literal: {
        out.kind = QUARVEX_GLUE_LITERAL;
        const std::string& printed = texts.emplace_back(simhost::print_literal(tree));
        out.text = {printed.data(), printed.size()};
        // This list outlives the next into_trees, which clears only trees and texts, so literal
        // handles stay valid for the whole expansion.
        read_literals.push_back(tree);
        out.stream = static_cast<std::uint32_t>(read_literals.size());
        break;
      }
    }
    return out;
  }
};

// Runs one operation and returns 0, or 1 with the failure's text stored for the failure operation
// to hand out.
template <typename Operation>
std::uint8_t serve(void* state, Operation operation) {
  Store& store = *static_cast<Store*>(state);
  try {
    operation(store);
    return 0;
  } catch (const GlueFailure& failure) {
    store.failure = failure.text;
    return 1;
  }
}

const quarvex_glue_host kOperations{
    .state = nullptr,
    .call_site = 0,
    .mixed_site = 0,
    .from_str =
        [](void* state, quarvex_glue_text source, std::uint32_t* stream) {
          return serve(state, [&](Store& s) {
            simhost::LexOptions options;
            // Handle 1 is the call site, because expand_through_glue adds that span first.
            options.override_span = s.span(1);
            simhost::LexResult lexed = simhost::lex(view(source), 0, options);
            if (!lexed.ok()) throw GlueFailure{lexed.error->message};
            *stream = s.add_stream(std::move(lexed.trees));
          });
        },
    .concat_trees =
        [](void* state, std::uint32_t base, const quarvex_glue_tree* trees, std::size_t len,
           std::uint32_t* stream) {
          return serve(state, [&](Store& s) {
            Stream out = s.take(base);
            for (std::size_t i = 0; i < len; ++i) out.push_back(s.tree_from(trees[i]));
            *stream = s.add_stream(std::move(out));
          });
        },
    .concat_streams =
        [](void* state, std::uint32_t base, const std::uint32_t* streams, std::size_t len,
           std::uint32_t* stream) {
          return serve(state, [&](Store& s) {
            // With base 0 and streams 3 and 4, the result is 3's trees followed by 4's under a new
            // handle, and both old slots are empty.
            Stream out = s.take(base);
            for (std::size_t i = 0; i < len; ++i) {
              Stream part = s.take(streams[i]);
              out.insert(out.end(), part.begin(), part.end());
            }
            *stream = s.add_stream(std::move(out));
          });
        },
    .into_trees =
        [](void* state, std::uint32_t stream, const quarvex_glue_tree** trees, std::size_t* len) {
          return serve(state, [&](Store& s) {
            const Stream source = s.take(stream);
            // Ends the previous answer: its array and texts must not be read after this call.
            s.trees.clear();
            s.texts.clear();
            for (const Tree& tree : source) s.trees.push_back(s.describe(tree));
            *trees = s.trees.data();
            *len = s.trees.size();
          });
        },
    .clone =
        [](void* state, std::uint32_t stream, std::uint32_t* copy) {
          return serve(state, [&](Store& s) { *copy = s.add_stream(*s.slot(stream)); });
        },
    .is_empty =
        [](void* state, std::uint32_t stream, std::uint8_t* empty) {
          return serve(state, [&](Store& s) { *empty = s.slot(stream)->empty() ? 1 : 0; });
        },
    .to_string =
        [](void* state, std::uint32_t stream, quarvex_glue_text* text) {
          return serve(
              state, [&](Store& s) { *text = s.hand_out(simhost::print_stream(*s.slot(stream))); });
        },
    .drop = [](void* state,
               std::uint32_t stream) { serve(state, [&](Store& s) { s.take(stream); }); },
    .string_literal =
        [](void* state, quarvex_glue_text value, quarvex_glue_text* text) {
          return serve(state, [&](Store& s) {
            std::string printed = "\"";
            host::append_escaped_string(printed, view(value));
            *text = s.hand_out(printed + "\"");
          });
        },
    .literal_from_str =
        [](void* state, quarvex_glue_text source, std::uint8_t* valid, quarvex_glue_text* text) {
          return serve(state, [&](Store& s) {
            auto parsed = simhost::parse_literal(view(source), s.span(1));
            // Text that is no literal is an answer, not a failure: valid becomes 0, the status
            // stays 0 and text is left unwritten.
            const Tree* literal = std::get_if<Tree>(&parsed);
            *valid = literal != nullptr ? 1 : 0;
            if (literal != nullptr) *text = s.hand_out(simhost::print_literal(*literal));
          });
        },
    .normalize_ident =
        [](void* state, quarvex_glue_text source, std::uint8_t* valid, quarvex_glue_text* text) {
          return serve(state, [&](Store& s) {
            // The check and the answer both use the normalized spelling, so an e with a combining
            // acute accent comes back as the single letter é.
            std::string normalized = simhost::nfc_normalize(view(source));
            *valid = simhost::is_identifier(normalized) ? 1 : 0;
            if (*valid != 0) *text = s.hand_out(std::move(normalized));
          });
        },
    .resolved_at =
        [](void* state, std::uint32_t span, std::uint32_t other, std::uint32_t* resolved) {
          return serve(state, [&](Store& s) {
            // Works on a copy: only the context comes from the other span, and the original handle
            // keeps its meaning.
            SpanData moved = s.span(span);
            moved.context = s.span(other).context;
            *resolved = s.add_span(moved);
          });
        },
    .failure = [](void* state, quarvex_glue_text* text) -> std::uint8_t {
      Store& s = *static_cast<Store*>(state);
      // Fetching clears the failure, so a second call returns 0 until another operation fails.
      if (!s.failure) return 0;
      *text = s.hand_out(*std::exchange(s.failure, std::nullopt));
      return 1;
    },
};

}  // namespace

GlueExpansion expand_through_glue(const Stream& args, const Stream& item) {
  Store store;
  quarvex_glue_host host = kOperations;
  host.state = &store;
  // Must stay the first span added, since the operations that parse text ask for handle 1.
  host.call_site = store.add_span(SpanData{0, 0, 0, simhost::SyntaxContext::CallSite});
  host.mixed_site = store.add_span(SpanData{0, 0, 0, simhost::SyntaxContext::MixedSite});
  const std::uint32_t args_handle = store.add_stream(args);
  const std::uint32_t item_handle = store.add_stream(item);
  quarvex_glue_result result = quarvex_glue_expand(&host, args_handle, item_handle);
  GlueExpansion out;
  if (result.failed != 0) {
    out.panicked = true;
    // Copied into the result before the release below, so that it doesn't depend on the engine's
    // storage.
    if (result.has_text != 0) out.panic_text = std::string(result.text.data, result.text.len);
    quarvex_glue_release_result(&result);
  } else {
    out.output = simhost::print_stream(store.take(result.stream));
  }
  // The result was taken above, so it isn't counted; a group's child stream that was described but
  // never taken is.
  for (const std::optional<Stream>& s : store.streams) out.live_streams += s.has_value() ? 1 : 0;
  return out;
}

}  // namespace quarvex::fuzz
