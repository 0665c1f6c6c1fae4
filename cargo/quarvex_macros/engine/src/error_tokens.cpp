#include "src/error_tokens.h"

#include <vector>

namespace quarvex {
namespace {

using host::Delimiter;
using host::Group;
using host::Ident;
using host::Literal;
using host::Punct;
using host::Spacing;
using host::Span;
using host::TokenStream;
using host::TokenTree;

Punct punct_at(char ch, Spacing spacing, Span span) {
  Punct p(ch, spacing);
  p.set_span(span);
  return p;
}

// `::core::compile_error!{"message"}`: the path and `!` at the first span, the braces and
// the message at the last, so the compiler underlines the whole range. Every token keeps its
// source location but takes the macro's hygiene (mixed site): with the user's, `::core` names
// the crate root in an edition 2015 crate and the message is lost. The braces take it too,
// since the compiler joins the two ends into one range only within one hygiene context.
void append_invocation(std::vector<TokenTree>& out, const syntax::ErrorEntry& entry) {
  auto [source_first, source_last] = entry.spans();
  const Span mixed_site = Span::mixed_site();
  const Span first = source_first.resolved_at(mixed_site);
  const Span last = source_last == source_first ? first : source_last.resolved_at(mixed_site);
  out.emplace_back(punct_at(':', Spacing::Joint, first));
  out.emplace_back(punct_at(':', Spacing::Alone, first));
  out.emplace_back(Ident::known("core", first));
  out.emplace_back(punct_at(':', Spacing::Joint, first));
  out.emplace_back(punct_at(':', Spacing::Alone, first));
  out.emplace_back(Ident::known("compile_error", first));
  out.emplace_back(punct_at('!', Spacing::Alone, first));

  Literal message = Literal::string(entry.message);
  message.set_span(last);
  TokenTree literal(message);
  Group braces(Delimiter::Brace, TokenStream::from_trees(std::span<TokenTree>(&literal, 1)));
  braces.set_span(last);
  out.emplace_back(std::move(braces));
}

}  // namespace

TokenStream error_tokens(const syntax::ErrorReport& error) {
  std::vector<TokenTree> trees;
  trees.reserve(8 * error.entries().size());
  for (const syntax::ErrorEntry& entry : error.entries()) append_invocation(trees, entry);
  return TokenStream::from_trees(trees);
}

}  // namespace quarvex
