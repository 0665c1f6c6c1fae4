// The compiler's implementation of each bridge method, over the simulated compiler's trees.
#include <algorithm>
#include <limits>
#include <variant>

#include "simhost/char_classes.h"
#include "simhost/lexer.h"
#include "simhost/printer.h"
#include "simhost/server.h"
#include "simhost/server_args.h"

namespace quarvex::simhost {
// Accepts one literal, with an optional minus directly before it, that fills the whole text, and
// returns either its tree or an error message. For "-5" the lexer's two trees become a single
// literal with the text "-5".
std::variant<Tree, std::string> parse_literal(std::string_view text, const SpanData& call_site) {
  LexResult lexed = lex(text, 0);
  if (!lexed.ok()) return lexed.error->message;
  const Stream& trees = lexed.trees;
  std::size_t index = 0;
  bool minus = !trees.empty() && trees[0].is_punct('-');
  if (minus) index = 1;
  // Also catches empty text and a lone "-", where index is already past the last tree.
  if (index >= trees.size() || trees[index].kind != Tree::Kind::Literal) {
    return std::string("not a literal");
  }
  const Tree& literal = trees[index];
  // Whitespace and comments leave no tree behind, so the spans have to reveal them: "5 " has size
  // 2, but its literal ends at 1.
  if (trees[0].span.lo != 0 || literal.span.hi != text.size() || trees.size() != index + 1) {
    return std::string("comment or whitespace around literal");
  }
  Tree result = literal;
  if (minus) {
    // In "- 5" the minus ends at 1 and the literal starts at 2, so the pair is refused.
    if (trees[0].span.hi != literal.span.lo)
      return std::string("comment or whitespace after minus");
    if (literal.lit_kind != LitKind::Integer && literal.lit_kind != LitKind::Float) {
      return std::string("non-numeric literal may not be negated");
    }
    result.text.insert(0, "-");
  }
  // The lexed span counts from the start of `text`, which served the checks above but points into
  // no source file, so the call site replaces it.
  result.span = call_site;
  return result;
}

namespace {

// `expand_expr`: the simulated compiler expands only what is already a literal.
bool is_literal_expression(const Stream& stream) {
  // A negative number is two trees in a stream, unlike the joined form that parse_literal returns.
  if (stream.size() == 1) return stream[0].kind == Tree::Kind::Literal;
  return stream.size() == 2 && stream[0].is_punct('-') && stream[1].kind == Tree::Kind::Literal;
}

// Gives "bytes(3..7)" for the root context and puts "#", the context's number and a space in front
// for other contexts.
std::string span_debug_text(const SpanData& span) {
  std::string range = "bytes(" + std::to_string(span.lo) + ".." + std::to_string(span.hi) + ")";
  if (span.context == SyntaxContext::Root) return range;
  std::string text = "#";
  text.append(std::to_string(static_cast<int>(span.context))).append(" ").append(range);
  return text;
}

std::optional<SpanData> subspan(const SpanData& span, const Bound& start, const Bound& end) {
  std::uint64_t length = span.hi - span.lo;
  std::uint64_t from = 0;
  std::uint64_t to = length;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (start.kind == Bound::Kind::Included) from = start.value;
  if (start.kind == Bound::Kind::Excluded) {
    // Adding 1 to the maximum would wrap to 0 and turn an impossible start into a valid one.
    if (start.value == kMax) return std::nullopt;
    from = start.value + 1;
  }
  if (end.kind == Bound::Kind::Included) {
    if (end.value == kMax) return std::nullopt;
    to = end.value + 1;
  }
  if (end.kind == Bound::Kind::Excluded) to = end.value;
  // Empty ranges are refused too, so a zero-length span has no subspan. Past this check both
  // offsets are at most `length`, which the narrowing casts below rely on.
  if (from >= to || to > length) return std::nullopt;
  SpanData result = span;
  result.lo = span.lo + static_cast<std::uint32_t>(from);
  result.hi = span.lo + static_cast<std::uint32_t>(to);
  return result;
}

}  // namespace

// Serves one request in two stages: the first switch answers the methods that don't start with a
// span and returns, and the rest fall through to the span stage. A case reads its arguments, calls
// `finish`, and only then writes the Ok byte and the result, since `finish` writes the complete
// reply itself when it fails.
void Server::serve_method(Method method, ByteReader& in, ByteWriter& out) {
  Args args(*this, in);
  auto ok = [&] { out.u8(0); };
  switch (method) {
    case Method::FreeFunctionsDrop:
      args.free_functions_owned();
      if (args.finish(out)) ok();
      return;
    case Method::InjectedEnvVar:
      // The value is not used, but it must be read, or `finish` would report its bytes as left
      // over.
      args.str();
      if (!args.finish(out)) return;
      ok();
      out.u8(1);  // None: only `--env-set` values are injected
      return;
    case Method::TrackEnvVar:
      // Passing the reads as lambdas leaves the sequence in which they run to in_order; methods
      // with several arguments do the same below.
      in_order([&] { args.str(); }, [&] { args.optional_str(); });
      if (args.finish(out)) ok();
      return;
    case Method::TrackPath:
      args.str();
      if (args.finish(out)) ok();
      return;
    case Method::LiteralFromStr: {
      std::string text = args.str();
      if (!args.finish(out)) return;
      std::variant<Tree, std::string> parsed = parse_literal(text, context_.call_site);
      ok();
      if (const Tree* literal = std::get_if<Tree>(&parsed)) {
        out.u8(0);
        encode_literal(out, *literal);
      } else {
        // Text that is no literal is an ordinary answer: the outer byte is still Ok, and this
        // inner tag reports the failure.
        out.u8(1);
        if (release_.parse_errors_carry_text) out.str(std::get<std::string>(parsed));
      }
      return;
    }
    case Method::EmitDiagnostic: {
      HostDiagnostic diagnostic = args.diagnostic();
      if (!args.finish(out)) return;
      // SimHost::call formats the collected diagnostics into the Expansion once the macro has
      // returned.
      diagnostics_.push_back(std::move(diagnostic));
      ok();
      return;
    }
    case Method::TsDrop:
      // Reading the handle as owned already removes the stream; the returned value is simply
      // discarded.
      args.stream_owned();
      if (args.finish(out)) ok();
      return;
    case Method::TsClone: {
      const Stream* stream = args.stream_ref();
      if (!args.finish(out)) return;
      ok();
      // The clone takes over the origin of its source, so a later TsIntoTrees on the clone is
      // noted under that same origin. `stream` may be dereferenced because `finish` has ruled out
      // null.
      out.u32(alloc_stream(*stream, origin_of(args.last_stream_handle())));
      return;
    }
    case Method::TsIsEmpty: {
      const Stream* stream = args.stream_ref();
      if (!args.finish(out)) return;
      ok();
      out.boolean(stream->empty());
      return;
    }
    case Method::TsExpandExpr: {
      const Stream* stream = args.stream_ref();
      if (!args.finish(out)) return;
      ok();
      if (is_literal_expression(*stream)) {
        out.u8(0);
        out.u32(alloc_stream(*stream));
      } else {
        out.u8(1);
      }
      return;
    }
    case Method::TsFromStr: {
      std::string text = args.str();
      if (!args.finish(out)) return;
      LexOptions options;
      // The text is no part of the call site's file, so offsets into it would point at unrelated
      // code there.
      options.override_span = context_.call_site;
      LexResult lexed = lex(text, context_.call_site.file, options);
      if (lexed.ok()) {
        ok();
        // The inner Result tag exists only where the release carries parse errors: such a reply is
        // 0, 0, handle, and otherwise it is 0, handle.
        if (release_.parse_errors_carry_text) out.u8(0);
        out.u32(alloc_stream(std::move(lexed.trees)));
      } else if (release_.parse_errors_carry_text) {
        ok();
        out.u8(1);
        out.str(lexed.error->message);
      } else {
        // A compiler without parse-failure texts reports the error itself and fails the method
        // without a message; the build fails, but this is no protocol fault.
        diagnostics_.push_back(HostDiagnostic{
            HostDiagnostic::Level::Error, lexed.error->message, {context_.call_site}, {}});
        // The first 1 is Err and the second is None for the panic text. `finish` is not used for
        // this, because it would record a fault.
        out.u8(1);
        out.u8(1);
      }
      return;
    }
    case Method::TsToString: {
      const Stream* stream = args.stream_ref();
      if (!args.finish(out)) return;
      ok();
      out.str(print_stream(*stream));
      return;
    }
    case Method::TsFromTokenTree: {
      Stream trees = args.tree();
      if (!args.finish(out)) return;
      ok();
      out.u32(alloc_stream(std::move(trees)));
      return;
    }
    case Method::TsConcatTrees: {
      std::optional<Stream> base;
      Stream trees;
      in_order([&] { base = args.optional_stream_owned(); }, [&] { trees = args.trees(); });
      if (!args.finish(out)) return;
      // A missing base counts as an empty stream. The trees of the base come first, followed by
      // the new ones in order.
      Stream result = base ? std::move(*base) : Stream{};
      std::move(trees.begin(), trees.end(), std::back_inserter(result));
      ok();
      out.u32(alloc_stream(std::move(result)));
      return;
    }
    case Method::TsConcatStreams: {
      std::optional<Stream> base;
      std::vector<Stream> streams;
      in_order([&] { base = args.optional_stream_owned(); },
               [&] { streams = args.streams_owned(); });
      if (!args.finish(out)) return;
      Stream result = base ? std::move(*base) : Stream{};
      // Decoding has already taken these streams out of the store, so their trees can be moved
      // instead of copied.
      for (Stream& s : streams) std::move(s.begin(), s.end(), std::back_inserter(result));
      ok();
      out.u32(alloc_stream(std::move(result)));
      return;
    }
    case Method::TsIntoTrees: {
      Stream stream = args.stream_owned();
      if (!args.finish(out)) return;
      // The stream has left the store by now, so this lookup needs origins to outlast their
      // streams.
      note_fetch(origin_of(args.last_stream_handle()));
      ok();
      out.usize(stream.size());
      for (const Tree& tree : stream) encode_tree(out, tree);
      return;
    }
    case Method::SourceFileDrop:
      args.source_file_owned();
      if (args.finish(out)) ok();
      return;
    case Method::SourceFileClone: {
      std::uint32_t file = args.source_file_ref();
      if (!args.finish(out)) return;
      ok();
      out.u32(source_files_.alloc(file));
      return;
    }
    case Method::SourceFileEq: {
      std::uint32_t self = 0;
      std::uint32_t other = 0;
      in_order([&] { self = args.source_file_ref(); }, [&] { other = args.source_file_ref(); });
      if (!args.finish(out)) return;
      ok();
      // Compares the files behind the handles and not the handles, so a clone equals its original.
      out.boolean(self == other);
      return;
    }
    case Method::SourceFilePath: {
      std::uint32_t file = args.source_file_ref();
      if (!args.finish(out)) return;
      ok();
      out.str(sources_.name(file));
      return;
    }
    case Method::SourceFileIsReal: {
      std::uint32_t file = args.source_file_ref();
      if (!args.finish(out)) return;
      ok();
      out.boolean(sources_.is_real(file));
      return;
    }
    case Method::SymbolNormalizeAndValidateIdent: {
      std::string text = args.str();
      if (!args.finish(out)) return;
      // Validation runs on the normalized text, and that text is what goes back, so the answer can
      // differ from what was sent.
      std::string normalized = nfc_normalize(text);
      ok();
      if (is_identifier(normalized)) {
        out.u8(0);
        out.str(normalized);
      } else {
        out.u8(1);
      }
      return;
    }
    case Method::SpanRecoverProcMacroSpan: {
      std::uint64_t id = args.usize();
      if (!args.finish(out)) return;
      // The id is a position in saved_spans_, as handed out by SpanSaveSpan.
      if (id >= saved_spans_.size()) {
        // The compiler would look into the macro crate's metadata, which holds no spans.
        in.fail("no saved span " + std::to_string(id));
        // The first `finish` succeeded and nothing has been written yet, so failing the reader and
        // calling it again produces the usual failure reply and fault.
        args.finish(out);
        return;
      }
      ok();
      encode_span(out, saved_spans_[id]);
      return;
    }
    default:
      break;
  }

  // Span methods: the first argument is the span itself.
  SpanData span;
  SpanData other;
  Bound start;
  Bound end;
  // Reads the arguments for the whole span group before a single shared `finish`. Methods without
  // a case of their own take just the span.
  switch (method) {
    case Method::SpanJoin:
    case Method::SpanResolvedAt:
      in_order([&] { span = args.span(); }, [&] { other = args.span(); });
      break;
    case Method::SpanSubspan:
      in_order([&] { span = args.span(); }, [&] { start = args.bound(); },
               [&] { end = args.bound(); });
      break;
    default:
      span = args.span();
      break;
  }
  if (!args.finish(out)) return;
  // Written once for the whole span group, so the cases below add only their result. Where that is
  // optional, 0 means a value follows and 1 means none.
  ok();
  SpanInfo info = sources_.info(span);
  switch (method) {
    case Method::SpanDebug:
      out.str(span_debug_text(span));
      return;
    case Method::SpanSourceFile:
      out.u32(source_files_.alloc(span.file));
      return;
    case Method::SpanParent:
      out.u8(1);
      return;
    case Method::SpanSource:
      encode_span(out, span);
      return;
    case Method::SpanByteRange:
      out.usize(span.lo);
      out.usize(span.hi);
      return;
    case Method::SpanStart: {
      // Collapses the span to zero length at its start; SpanEnd does the same at its end.
      SpanData s = span;
      s.hi = s.lo;
      encode_span(out, s);
      return;
    }
    case Method::SpanEnd: {
      SpanData s = span;
      s.lo = s.hi;
      encode_span(out, s);
      return;
    }
    case Method::SpanLine:
      out.usize(static_cast<std::uint64_t>(info.start.line));
      return;
    case Method::SpanColumn:
      out.usize(static_cast<std::uint64_t>(info.start.column));
      return;
    case Method::SpanFile:
      out.str(sources_.name(span.file));
      return;
    case Method::SpanLocalFile:
      if (sources_.is_real(span.file)) {
        out.u8(0);
        out.str(sources_.name(span.file));
      } else {
        out.u8(1);
      }
      return;
    case Method::SpanJoin:
      if (span.file != other.file) {
        out.u8(1);
      } else {
        // The joined span covers both spans and whatever lies between them: 3..7 and 10..12 give
        // 3..12. Its context is that of the first span.
        SpanData joined = span;
        joined.lo = std::min(span.lo, other.lo);
        joined.hi = std::max(span.hi, other.hi);
        out.u8(0);
        encode_span(out, joined);
      }
      return;
    case Method::SpanSubspan:
      if (std::optional<SpanData> sub = subspan(span, start, end)) {
        out.u8(0);
        encode_span(out, *sub);
      } else {
        out.u8(1);
      }
      return;
    case Method::SpanResolvedAt: {
      SpanData resolved = span;
      // The location stays that of the first span; only the context comes from the second.
      resolved.context = other.context;
      encode_span(out, resolved);
      return;
    }
    case Method::SpanSourceText:
      if (sources_.is_real(span.file)) {
        out.u8(0);
        // Offsets count bytes in the stored text, which has its newlines normalized, and not in
        // the text the host was given.
        out.str(sources_.text(span.file).substr(span.lo, span.hi - span.lo));
      } else {
        out.u8(1);
      }
      return;
    case Method::SpanSaveSpan:
      // Ids are positions, so spans must be appended and not removed or reordered while a client
      // may still hold an id.
      saved_spans_.push_back(span);
      out.usize(saved_spans_.size() - 1);
      return;
    default:
      return;
  }
}

}  // namespace quarvex::simhost
