/*
 * Serves the glue's C table from token trees held in memory. Each table function except `failure`
 * runs one operation through `serve`, which frees what the previous operation handed out and turns
 * the outcome into a status byte. Streams, spans and read literals live in vectors, and a handle
 * is the index plus one, which leaves 0 free to mean none or empty. Operations that use up a
 * stream go through `take`, those that only look go through `get`. A failure's text waits in
 * `failure_` until the engine asks for it, and one marked as a fault is also logged in `faults_`.
 */
#include "simhost/glue_double.h"

#include <cstring>
#include <variant>

#include "simhost/char_classes.h"
#include "simhost/lexer.h"
#include "simhost/printer.h"

namespace quarvex::simhost {
namespace {

// `state` has to be the pointer that the constructor stored in `table_.state`; the cast cannot
// check it.
GlueDouble* double_of(void* state) {
  return static_cast<GlueDouble*>(state);
}

// The engine's text as `str`, or nothing when it is not UTF-8 (the glue's `text_str`).
std::optional<std::string_view> text_str(quarvex_glue_text text) {
  // A zero length returns before `data` is looked at, so the pointer does not matter for an empty
  // text.
  if (text.len == 0) return std::string_view{};
  std::string_view view(text.data, text.len);
  if (!is_valid_utf8(view)) return std::nullopt;
  return view;
}

// The cast matters where `char` is signed: a byte such as 0xC3 would be negative there and would
// pass as smaller than 0x80.
bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// `Symbol::new_ident` of proc_macro: an ASCII name as it is, any other checked and normalised
// by the compiler; the text of its panic when the name is refused.
std::variant<std::string, std::string> new_ident(std::string_view name, bool raw) {
  // Both alternatives of the result are strings, so only the index tells them apart: 0 holds the
  // accepted name, 1 the refusal. `$crate` is let in by its exact spelling, ahead of the
  // identifier check.
  if (name == "$crate" || (is_ascii(name) && is_identifier(name))) {
    // These names are fine as plain identifiers but not with `r#`: `self` with `raw` set gives
    // index 1 and "`self` cannot be a raw identifier".
    if (raw && (name == "_" || name == "super" || name == "self" || name == "Self" ||
                name == "crate" || name == "$crate")) {
      return std::variant<std::string, std::string>(
          std::in_place_index<1>, "`" + std::string(name) + "` cannot be a raw identifier");
    }
    return std::variant<std::string, std::string>(std::in_place_index<0>, name);
  }
  // The check runs on the normalised form, and that form is returned. An `e` followed by U+0301
  // therefore comes back as the single character U+00E9, and both spellings name the same
  // identifier.
  if (!is_ascii(name)) {
    std::string normalized = nfc_normalize(name);
    if (is_identifier(normalized)) {
      return std::variant<std::string, std::string>(std::in_place_index<0>, normalized);
    }
  }
  return std::variant<std::string, std::string>(
      std::in_place_index<1>,
      "`\"" + escape_string_literal(name) + "\"` is not a valid identifier");
}

}  // namespace

// The C functions of the table: each serves one operation on the double behind `state`.
struct GlueThunks {
  // The lambda captures the arguments by reference, which holds because `serve` runs it before it
  // returns. The other thunks rely on the same.
  static std::uint8_t from_str(void* state, quarvex_glue_text source, std::uint32_t* stream) {
    return GlueDouble::serve(state, "from_str",
                             [&](GlueDouble& g) { return g.from_str(source, stream); });
  }
  static std::uint8_t concat_trees(void* state, std::uint32_t base, const quarvex_glue_tree* trees,
                                   std::size_t len, std::uint32_t* stream) {
    return GlueDouble::serve(state, "concat_trees", [&](GlueDouble& g) {
      return g.concat_trees(base, trees, len, stream);
    });
  }
  static std::uint8_t concat_streams(void* state, std::uint32_t base, const std::uint32_t* streams,
                                     std::size_t len, std::uint32_t* stream) {
    return GlueDouble::serve(state, "concat_streams", [&](GlueDouble& g) {
      return g.concat_streams(base, streams, len, stream);
    });
  }
  static std::uint8_t into_trees(void* state, std::uint32_t stream, const quarvex_glue_tree** trees,
                                 std::size_t* len) {
    return GlueDouble::serve(state, "into_trees",
                             [&](GlueDouble& g) { return g.into_trees(stream, trees, len); });
  }
  static std::uint8_t clone(void* state, std::uint32_t stream, std::uint32_t* copy) {
    return GlueDouble::serve(state, "clone", [&](GlueDouble& g) { return g.clone(stream, copy); });
  }
  static std::uint8_t is_empty(void* state, std::uint32_t stream, std::uint8_t* empty) {
    return GlueDouble::serve(state, "is_empty",
                             [&](GlueDouble& g) { return g.is_empty(stream, empty); });
  }
  static std::uint8_t to_string(void* state, std::uint32_t stream, quarvex_glue_text* text) {
    return GlueDouble::serve(state, "to_string",
                             [&](GlueDouble& g) { return g.to_string(stream, text); });
  }
  // The table gives this function no status, so the result of `serve` is discarded. A bad handle
  // still shows up in `failure_` and in `faults_`.
  static void drop(void* state, std::uint32_t stream) {
    GlueDouble::serve(state, "drop", [&](GlueDouble& g) { return g.drop(stream); });
  }
  static std::uint8_t string_literal(void* state, quarvex_glue_text value,
                                     quarvex_glue_text* text) {
    return GlueDouble::serve(state, "string_literal",
                             [&](GlueDouble& g) { return g.string_literal(value, text); });
  }
  static std::uint8_t literal_from_str(void* state, quarvex_glue_text source, std::uint8_t* valid,
                                       quarvex_glue_text* text) {
    return GlueDouble::serve(state, "literal_from_str", [&](GlueDouble& g) {
      return g.literal_from_str(source, valid, text);
    });
  }
  static std::uint8_t normalize_ident(void* state, quarvex_glue_text source, std::uint8_t* valid,
                                      quarvex_glue_text* text) {
    return GlueDouble::serve(state, "normalize_ident",
                             [&](GlueDouble& g) { return g.normalize_ident(source, valid, text); });
  }
  static std::uint8_t resolved_at(void* state, std::uint32_t span, std::uint32_t other,
                                  std::uint32_t* resolved) {
    return GlueDouble::serve(state, "resolved_at",
                             [&](GlueDouble& g) { return g.resolved_at(span, other, resolved); });
  }
  // Does not go through `serve`, so asking for the text counts as no round trip and leaves the
  // trees of the last `into_trees` alive.
  static std::uint8_t failure(void* state, quarvex_glue_text* text) {
    return double_of(state)->failure(text);
  }
};

// The table keeps `this`, so the double has to stay at its address for as long as the engine holds
// the table; the deleted copy operations help to keep it there.
GlueDouble::GlueDouble(const SpanData& call_site) {
  SpanData mixed_site = call_site;
  mixed_site.context = SyntaxContext::MixedSite;
  table_.state = this;
  // The span store is still empty here, so the call site gets handle 1 and the mixed site handle
  // 2. Later code finds the call site again as `spans_[table_.call_site - 1]`.
  table_.call_site = add_span(call_site);
  table_.mixed_site = add_span(mixed_site);
  table_.from_str = &GlueThunks::from_str;
  table_.concat_trees = &GlueThunks::concat_trees;
  table_.concat_streams = &GlueThunks::concat_streams;
  table_.into_trees = &GlueThunks::into_trees;
  table_.clone = &GlueThunks::clone;
  table_.is_empty = &GlueThunks::is_empty;
  table_.to_string = &GlueThunks::to_string;
  table_.drop = &GlueThunks::drop;
  table_.string_literal = &GlueThunks::string_literal;
  table_.literal_from_str = &GlueThunks::literal_from_str;
  table_.normalize_ident = &GlueThunks::normalize_ident;
  table_.resolved_at = &GlueThunks::resolved_at;
  table_.failure = &GlueThunks::failure;
}

// `name` is used only for the fault log, which reads like "glue clone: unknown stream handle 9".
// The text kept for the engine has no such prefix.
template <class Operation>
std::uint8_t GlueDouble::serve(void* state, const char* name, Operation operation) {
  GlueDouble& self = *double_of(state);
  self.begin_operation();
  Outcome outcome = operation(self);
  if (!outcome) return 0;
  // The log entry copies the text, so it has to be built before the next statement moves the text
  // away.
  if (outcome->fault) self.faults_.push_back(std::string("glue ") + name + ": " + outcome->text);
  self.failure_ = std::move(outcome->text);
  return 1;
}

// Pointers from the previous operation dangle after this, so the engine must have copied what it
// needs before it calls the next one.
void GlueDouble::begin_operation() {
  ++stats_.round_trips;
  trees_.reset();
  tree_texts_.reset();
  text_.reset();
}

std::uint32_t GlueDouble::add_stream(Stream stream) {
  // A plain stream carries no group, and its three span handles stay 0, a value `add_span` never
  // returns.
  return add_stored(Stored{std::move(stream), std::nullopt, {0, 0, 0}});
}

// Consumes the handle like any operation, so asking twice for the same nonzero result fails the
// second time. It runs outside `serve` and therefore logs its own fault.
std::optional<Stream> GlueDouble::take_result(std::uint32_t handle, std::string& error) {
  Stored stored;
  if (Outcome failed = take(handle, stored)) {
    faults_.push_back("glue result: " + failed->text);
    error = std::move(failed->text);
    return std::nullopt;
  }
  return stored.stream();
}

// Consumed slots stay in the vector as empty optionals, so its size would count too much: three
// streams added and one taken leave 2 live.
std::size_t GlueDouble::live_streams() const {
  std::size_t live = 0;
  for (const std::optional<Stored>& s : streams_) live += s.has_value() ? 1 : 0;
  return live;
}

// Appends without looking for an equal span, so two equal spans can have different handles.
// `append_tree` compares handles and depends on that difference.
std::uint32_t GlueDouble::add_span(const SpanData& span) {
  spans_.push_back(span);
  return static_cast<std::uint32_t>(spans_.size());
}

// Slots are not reused. A consumed handle therefore never comes to name a newer stream, and `take`
// and `get` can tell it from one that was never given out.
std::uint32_t GlueDouble::add_stored(Stored stored) {
  streams_.emplace_back(std::move(stored));
  return static_cast<std::uint32_t>(streams_.size());
}

// Handle 3 reads `spans_[2]`. Handle 0 is refused here, while `take` accepts it as the empty
// stream, so every tree sent by the engine needs a real span.
GlueDouble::Outcome GlueDouble::span(std::uint32_t handle, SpanData& out) const {
  std::size_t index = static_cast<std::size_t>(handle) - 1;
  if (handle == 0 || index >= spans_.size()) {
    return Failure{"unknown span handle " + std::to_string(handle), true};
  }
  out = spans_[index];
  return std::nullopt;
}

// Moves the stream out and marks the handle as used. Handle 0 stands for the empty stream and can
// be taken any number of times.
GlueDouble::Outcome GlueDouble::take(std::uint32_t handle, Stored& out) {
  if (handle == 0) {
    out = Stored{};
    return std::nullopt;
  }
  std::size_t index = static_cast<std::size_t>(handle) - 1;
  if (index >= streams_.size()) {
    return Failure{"unknown stream handle " + std::to_string(handle), true};
  }
  if (!streams_[index]) {
    return Failure{"stream handle " + std::to_string(handle) + " used after it was consumed", true};
  }
  out = std::move(*streams_[index]);
  // Moving out of the value leaves the optional engaged, so this reset is what makes the next use
  // fail as consumed.
  streams_[index].reset();
  return std::nullopt;
}

// Unlike `take`, it leaves the stream in the store and refuses handle 0. `out` points into
// `streams_`, so it is good only until something is added there.
GlueDouble::Outcome GlueDouble::get(std::uint32_t handle, const Stored*& out) const {
  std::size_t index = static_cast<std::size_t>(handle) - 1;
  if (handle == 0 || index >= streams_.size()) {
    return Failure{"unknown stream handle " + std::to_string(handle), true};
  }
  if (!streams_[index]) {
    return Failure{"stream handle " + std::to_string(handle) + " used after it was consumed", true};
  }
  out = &*streams_[index];
  return std::nullopt;
}

// Checks one tree from the engine and appends it to `out`. On failure nothing is appended, though
// a group's stream may already have been consumed.
GlueDouble::Outcome GlueDouble::append_tree(const quarvex_glue_tree& tree, Stream& out) {
  SpanData at;
  if (Outcome failed = span(tree.span, at)) return failed;
  switch (tree.kind) {
    case QUARVEX_GLUE_GROUP: {
      // The range is checked before the cast so that the enum never holds a value from outside.
      // This relies on `None` being the highest delimiter.
      if (tree.delimiter > static_cast<std::uint8_t>(Delimiter::None)) {
        return Failure{"unknown delimiter " + std::to_string(tree.delimiter), true};
      }
      auto delimiter = static_cast<Delimiter>(tree.delimiter);
      // Handle 0 is allowed here and gives a group without children.
      Stored stream;
      if (Outcome failed = take(tree.stream, stream)) return failed;
      // A group read from the input goes back as itself when nothing about it changed.
      if (stream.group && stream.spans[0] == tree.span_open && stream.spans[1] == tree.span_close &&
          stream.spans[2] == tree.span && stream.group->delimiter == delimiter) {
        // The test above compares handles, not span values. A group handed out with handles 5, 6
        // and 7 returns whole only with those three and its old delimiter; a span replaced by
        // handle 9 leads to the rebuilt form, even if both spans are equal.
        out.push_back(std::move(*stream.group));
      } else {
        out.push_back(Tree::group(delimiter, stream.stream(), at, at, at));
      }
      return std::nullopt;
    }
    case QUARVEX_GLUE_PUNCT: {
      // `char::from(u8)`: a byte above 0x7f is a Latin-1 character, never a Punct's.
      if (tree.ch >= 0x80 || !is_punct_char(static_cast<char>(tree.ch))) {
        // The byte is encoded as UTF-8 first to keep the message valid: 0xE9 becomes the two bytes
        // of `é`.
        std::string shown;
        append_utf8(shown, tree.ch);
        return Failure{"unsupported character `'" + escape_debug(shown) + "'`", true};
      }
      out.push_back(Tree::punct(static_cast<char>(tree.ch), tree.flag != 0, at));
      return std::nullopt;
    }
    case QUARVEX_GLUE_IDENT: {
      std::optional<std::string_view> name = text_str(tree.text);
      if (!name) return Failure{"a text from the engine is not UTF-8", true};
      // `flag` depends on the kind of tree: raw for an identifier, joint for a punctuation
      // character.
      std::variant<std::string, std::string> checked = new_ident(*name, tree.flag != 0);
      if (checked.index() == 1) return Failure{std::get<1>(checked), true};
      out.push_back(Tree::ident(std::move(std::get<0>(checked)), tree.flag != 0, at));
      return std::nullopt;
    }
    case QUARVEX_GLUE_LITERAL: {
      // For a literal the `stream` field is no stream but a handle into `read_literals_`, and 0
      // means that the text counts.
      if (tree.stream != 0) {
        if (tree.stream > read_literals_.size()) {
          return Failure{"unknown literal handle " + std::to_string(tree.stream), true};
        }
        // A copy goes out and the stored literal stays, so the same handle may be sent several
        // times. Only the span is taken from the engine; the text field is ignored.
        Tree literal = read_literals_[tree.stream - 1];
        literal.span = at;
        out.push_back(std::move(literal));
        return std::nullopt;
      }
      std::optional<std::string_view> text = text_str(tree.text);
      if (!text) return Failure{"a text from the engine is not UTF-8", true};
      std::variant<Tree, std::string> literal = lex_literal(*text, at);
      if (literal.index() == 1) return Failure{"invalid literal: " + std::string(*text), true};
      // `lex_literal` folds a leading minus into the literal's text, so `-1` arrives here as one
      // tree and is handed to `push_literal` instead of being appended directly.
      push_literal(out, std::move(std::get<0>(literal)));
      return std::nullopt;
    }
    default:
      return Failure{"unknown token tree kind " + std::to_string(tree.kind), true};
  }
}

// Fills `trees_` with one C record per tree, one level deep. A group's children stay behind a
// stream handle until the engine asks for them.
void GlueDouble::describe_all(const Stream& stream) {
  // The texts first, into one block, so that the trees can point into it.
  std::string texts;
  // `ends[i]` is where the text of tree i stops in the block. For `a + 12` the block is `a12` and
  // the ends are 1, 1, 3, so the `+` gets an empty slice.
  std::vector<std::size_t> ends;
  for (const Tree& tree : stream) {
    if (tree.kind == Tree::Kind::Ident) texts += tree.text;
    if (tree.kind == Tree::Kind::Literal) texts += print_literal(tree);
    ends.push_back(texts.size());
  }
  tree_texts_ = std::make_unique<char[]>(texts.size() + 1);
  std::memcpy(tree_texts_.get(), texts.data(), texts.size());
  trees_ = std::make_unique<quarvex_glue_tree[]>(stream.size() + 1);
  std::size_t start = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const Tree& tree = stream[i];
    quarvex_glue_tree& out = trees_[i];
    out = quarvex_glue_tree{};
    out.text = {tree_texts_.get() + start, ends[i] - start};
    start = ends[i];
    switch (tree.kind) {
      case Tree::Kind::Group: {
        out.kind = QUARVEX_GLUE_GROUP;
        out.delimiter = static_cast<std::uint8_t>(tree.delimiter);
        out.span_open = add_span(tree.open);
        out.span_close = add_span(tree.close);
        out.span = add_span(tree.span);
        // Keeps the whole group with the three handles just issued, which `append_tree` later
        // compares to see whether the group came back unchanged.
        Stored group{{}, tree, {out.span_open, out.span_close, out.span}};
        out.stream = add_stored(std::move(group));
        break;
      }
      case Tree::Kind::Punct:
        out.kind = QUARVEX_GLUE_PUNCT;
        out.ch = static_cast<std::uint8_t>(tree.ch);
        out.flag = tree.joint ? 1 : 0;
        out.span = add_span(tree.span);
        break;
      case Tree::Kind::Ident:
        out.kind = QUARVEX_GLUE_IDENT;
        out.flag = tree.raw ? 1 : 0;
        out.span = add_span(tree.span);
        break;
      case Tree::Kind::Literal:
        out.kind = QUARVEX_GLUE_LITERAL;
        out.span = add_span(tree.span);
        // Pushed before the size is read, so the first literal gets handle 1 and 0 stays free for
        // literals sent as text.
        read_literals_.push_back(tree);
        out.stream = static_cast<std::uint32_t>(read_literals_.size());
        break;
    }
  }
}

// There is one text buffer, so a second call frees the text of the first. The array starts zeroed,
// which leaves a NUL after the text that the length does not count.
quarvex_glue_text GlueDouble::hand_out(std::string text) {
  text_ = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(text_.get(), text.data(), text.size());
  return {text_.get(), text.size()};
}

GlueDouble::Outcome GlueDouble::from_str(quarvex_glue_text source, std::uint32_t* stream) {
  std::optional<std::string_view> text = text_str(source);
  if (!text) return Failure{"a text from the engine is not UTF-8", true};
  // `str::parse::<TokenStream>`: every token at the call site; a lexing error is the
  // compiler's answer, no fault.
  LexOptions options;
  // With this span set, all tokens, and a lexing error too, carry the call site instead of
  // positions in the text.
  options.override_span = spans_[table_.call_site - 1];
  LexResult lexed = lex(*text, options.override_span->file, options);
  if (!lexed.ok()) return Failure{lexed.error->message, false};
  *stream = add_stream(std::move(lexed.trees));
  return std::nullopt;
}

GlueDouble::Outcome GlueDouble::concat_trees(std::uint32_t base, const quarvex_glue_tree* trees,
                                             std::size_t len, std::uint32_t* stream) {
  // Base 0 starts from nothing. If a later tree fails, the base and the group streams before it
  // are already consumed, and no new handle is given out.
  Stored start;
  if (Outcome failed = take(base, start)) return failed;
  Stream out = start.stream();
  for (std::size_t i = 0; i < len; ++i) {
    if (Outcome failed = append_tree(trees[i], out)) return failed;
  }
  *stream = add_stream(std::move(out));
  return std::nullopt;
}

GlueDouble::Outcome GlueDouble::concat_streams(std::uint32_t base, const std::uint32_t* streams,
                                               std::size_t len, std::uint32_t* stream) {
  Stored start;
  if (Outcome failed = take(base, start)) return failed;
  Stream out = start.stream();
  for (std::size_t i = 0; i < len; ++i) {
    Stored part;
    // Each part is consumed when its turn comes, so a nonzero handle listed twice, or listed and
    // also given as the base, fails at its second use.
    if (Outcome failed = take(streams[i], part)) return failed;
    Stream trees = part.stream();
    out.insert(out.end(), std::make_move_iterator(trees.begin()),
               std::make_move_iterator(trees.end()));
  }
  *stream = add_stream(std::move(out));
  return std::nullopt;
}

GlueDouble::Outcome GlueDouble::into_trees(std::uint32_t stream, const quarvex_glue_tree** trees,
                                           std::size_t* len) {
  Stored source;
  if (Outcome failed = take(stream, source)) return failed;
  ++stats_.into_trees;
  // Only groups with children take part in the count; plain streams and empty groups are passed
  // over.
  if (source.group && !source.group->children.empty()) {
    const void* children = &source.group->children.trees();
    // The address of the children is the key, and `insert` reports false when it was there
    // already.
    if (!fetched_.insert(children).second) {
      ++stats_.repeated_group_fetches;
    } else {
      fetched_groups_.push_back(source.group->children);
    }
  }
  Stream all = source.stream();
  describe_all(all);
  *trees = trees_.get();
  *len = all.size();
  return std::nullopt;
}

GlueDouble::Outcome GlueDouble::clone(std::uint32_t stream, std::uint32_t* copy) {
  const Stored* source = nullptr;
  if (Outcome failed = get(stream, source)) return failed;
  // The copy is finished before `add_stored` runs, since that may grow `streams_` and move what
  // `source` points to. A cloned group keeps its span handles, so each copy can still go back
  // unchanged.
  Stored cloned = *source;
  *copy = add_stored(std::move(cloned));
  return std::nullopt;
}

// Leaves the stream in the store. For a group it looks at the children, so the content of `()`
// counts as empty.
GlueDouble::Outcome GlueDouble::is_empty(std::uint32_t stream, std::uint8_t* empty) {
  const Stored* source = nullptr;
  if (Outcome failed = get(stream, source)) return failed;
  *empty = (source->group ? source->group->children.empty() : source->trees.empty()) ? 1 : 0;
  return std::nullopt;
}

// A group's stream prints as its children only, without the delimiters around them.
GlueDouble::Outcome GlueDouble::to_string(std::uint32_t stream, quarvex_glue_text* text) {
  const Stored* source = nullptr;
  if (Outcome failed = get(stream, source)) return failed;
  *text = hand_out(print_stream(source->stream()));
  return std::nullopt;
}

// Handle 0 succeeds and does nothing; dropping any other handle twice is a fault.
GlueDouble::Outcome GlueDouble::drop(std::uint32_t stream) {
  Stored gone;
  return take(stream, gone);
}

GlueDouble::Outcome GlueDouble::string_literal(quarvex_glue_text value, quarvex_glue_text* text) {
  std::optional<std::string_view> content = text_str(value);
  if (!content) return Failure{"a text from the engine is not UTF-8", true};
  *text = hand_out("\"" + escape_string_literal(*content) + "\"");
  return std::nullopt;
}

GlueDouble::Outcome GlueDouble::literal_from_str(quarvex_glue_text source, std::uint8_t* valid,
                                                 quarvex_glue_text* text) {
  std::optional<std::string_view> content = text_str(source);
  if (!content) return Failure{"a text from the engine is not UTF-8", true};
  std::variant<Tree, std::string> literal = lex_literal(*content, spans_[table_.call_site - 1]);
  *valid = literal.index() == 0 ? 1 : 0;
  // An unreadable literal is a normal answer with status 0 and `*valid` 0, and `*text` is then
  // left as the caller had it.
  if (*valid != 0) *text = hand_out(print_literal(std::get<0>(literal)));
  return std::nullopt;
}

GlueDouble::Outcome GlueDouble::normalize_ident(quarvex_glue_text source, std::uint8_t* valid,
                                                quarvex_glue_text* text) {
  std::optional<std::string_view> content = text_str(source);
  if (!content) return Failure{"a text from the engine is not UTF-8", true};
  // `Ident::new`, whose panic the glue catches: an invalid text is an answer, no failure.
  std::variant<std::string, std::string> checked = new_ident(*content, false);
  *valid = checked.index() == 0 ? 1 : 0;
  // `*text` is written only for an accepted name, so the caller has to look at `*valid` first.
  if (*valid != 0) *text = hand_out(std::move(std::get<0>(checked)));
  return std::nullopt;
}

GlueDouble::Outcome GlueDouble::resolved_at(std::uint32_t span, std::uint32_t other,
                                            std::uint32_t* resolved) {
  SpanData located, context;
  // The parameter `span` hides the method of that name, hence `this->`.
  if (Outcome failed = this->span(span, located)) return failed;
  if (Outcome failed = this->span(other, context)) return failed;
  // This reference points into `spans_` and may dangle once `add_span` has run, so it is not used
  // after that.
  const SpanData& call_site = spans_[table_.call_site - 1];
  SpanData moved = located;
  moved.context = context.context;
  // With a call site of 0..50 and a span at 10..12, the moved span becomes 0..50, which the test
  // below recognises, and the answer is again 10..12 with its old context.
  if (collapse_resolved_at_) moved = call_site;
  // The glue keeps the location where a host answers every `resolved_at` with the call site
  // (rust-analyzer's token-id mode).
  bool collapsed = moved == call_site && located != call_site;
  *resolved = add_span(collapsed ? located : moved);
  return std::nullopt;
}

// Here 1 means that a text was handed out, whereas 1 from the other functions means failure. The
// text is given once; a second call returns 0.
std::uint8_t GlueDouble::failure(quarvex_glue_text* text) {
  if (!failure_) return 0;
  *text = hand_out(std::move(*failure_));
  failure_.reset();
  return 1;
}

}  // namespace quarvex::simhost
