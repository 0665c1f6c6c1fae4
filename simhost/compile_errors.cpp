/*
 * Checks a stream in steps of eight trees, one step per invocation, and collects each message with
 * its spans and hygiene. The match is all or nothing: one step of another shape discards the
 * errors already read.
 */
#include "simhost/compile_errors.h"

#include <optional>

#include "simhost/string_literal.h"

namespace quarvex::simhost {
namespace {

// A raw string's text is the message as it stands, while an ordinary string must first have its
// escapes resolved. Other literals, and those with a suffix, give nothing.
std::optional<std::string> message_of(const Tree& brace) {
  if (brace.kind != Tree::Kind::Group || brace.delimiter != Delimiter::Brace ||
      brace.children.size() != 1) {
    return std::nullopt;
  }
  const Tree& literal = brace.children[0];
  if (literal.kind != Tree::Kind::Literal || literal.has_suffix) return std::nullopt;
  if (literal.lit_kind == LitKind::StrRaw) return literal.text;
  if (literal.lit_kind != LitKind::Str) return std::nullopt;
  return unescape_str(literal.text);
}

// Reads two trees, so the caller must make sure both exist; the multiple-of-eight check does that.
bool is_path_sep(const Tree* t) {
  return t[0].is_punct(':') && t[0].joint && t[1].is_punct(':');
}

}  // namespace

std::vector<CompileError> read_compile_errors(const Stream& stream, const SourceMap& sources) {
  constexpr std::size_t kTrees = 8;
  std::vector<CompileError> errors;
  if (stream.empty() || stream.size() % kTrees != 0) return {};
  for (std::size_t i = 0; i < stream.size(); i += kTrees) {
    const Tree* t = &stream[i];
    if (!is_path_sep(t) || !t[2].is_ident("core") || !is_path_sep(t + 3) ||
        !t[5].is_ident("compile_error") || !t[6].is_punct('!')) {
      return {};
    }
    std::optional<std::string> message = message_of(t[7]);
    if (!message) return {};
    errors.push_back(CompileError{*message, sources.info(t[0].span), sources.info(t[7].span),
                                  t[2].span.context, t[7].span.context});
  }
  return errors;
}

}  // namespace quarvex::simhost
