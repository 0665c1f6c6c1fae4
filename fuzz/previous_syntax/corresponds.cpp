// The attribute's expansion over the parser as it was before the token layer gave each token
// a code: the reference the differential fuzz target compares the library with.
#include "fuzz/previous_syntax/corresponds.h"

#include <string>
#include <vector>

#include "fuzz/previous_syntax/item_fn.h"
#include "src/doc_line.h"
#include "src/error_tokens.h"

namespace quarvex::previous_syntax {
namespace {

using host::TokenStream;
using host::TokenTree;

TokenTree punct(char ch) {
  return host::Punct(ch, host::Spacing::Alone);
}
TokenTree ident(std::string_view text) {
  return host::Ident(text, host::Span::call_site());
}

// Trees are move-only, so no initializer list.
template <class... Trees>
std::vector<TokenTree> trees_of(Trees&&... trees) {
  std::vector<TokenTree> out;
  out.reserve(sizeof...(Trees));
  (out.emplace_back(std::forward<Trees>(trees)), ...);
  return out;
}

// `#` and the bracketed group of `content`.
void append_attribute(std::vector<TokenTree>& out, std::vector<TokenTree> content) {
  out.emplace_back(punct('#'));
  out.emplace_back(host::Group(host::Delimiter::Bracket, TokenStream::from_trees(content)));
}

// The three generated attributes, tree by tree: the empty string literal parsed from text, the
// other literals from the string-literal constructor, everything with the call-site span.
// Building them from trees, not from one parsed text, spares the compiler a source file of its
// own for every distinct doc line.
std::vector<TokenTree> generated_attributes(std::string_view native_name, bool with_alias) {
  std::vector<TokenTree> out;
  out.reserve(6);
  append_attribute(out, trees_of(ident("doc"), punct('='), host::Literal::from_str("\"\"")));
  append_attribute(
      out, trees_of(ident("doc"), punct('='), host::Literal::string(doc_line(native_name))));
  if (with_alias) {
    std::vector<TokenTree> alias =
        trees_of(ident("alias"), punct('='), host::Literal::string(native_name));
    append_attribute(out, trees_of(ident("doc"), host::Group(host::Delimiter::Parenthesis,
                                                             TokenStream::from_trees(alias))));
  }
  return out;
}

// rustc refuses a doc alias equal to the item's own name, comparing the alias with the name
// without `r#`; `#[corresponds(r#foo)] fn r#foo` therefore keeps its alias "r#foo".
bool alias_is_item_name(std::string_view native_name, const host::Ident& function_name) {
  return native_name == function_name.name();
}

// The entries of an error of this parser as the library's report, for the library's error
// tokens. This parser names no catalogue entry, and reports on the thread it parsed on.
host::TokenStream error_tokens(const ParseError& error) {
  std::vector<syntax::ErrorEntry> entries;
  for (const ErrorEntry& e : error.entries()) {
    auto [first, last] = e.spans();
    entries.push_back(
        {first, last, syntax::ThreadTag::current(), syntax::MessageKind{}, e.message});
  }
  return quarvex::error_tokens(syntax::ErrorReport(std::move(entries)));
}

}  // namespace

TokenStream corresponds(TokenStream args, TokenStream item) {
  auto native = parse_identifier(std::move(args));
  if (!native) return error_tokens(native.error());
  auto function = parse_function_item(std::move(item));
  if (!function) return error_tokens(function.error());

  const std::string native_name = native->to_string();
  std::vector<TokenTree> generated =
      generated_attributes(native_name, !alias_is_item_name(native_name, function->name()));

  // The item goes back as the untouched copy the parser kept, joined as a stream when it has
  // no outer attributes, opened and spliced when it has.
  if (auto attribute_trees = function->outer_attribute_trees()) {
    TokenStream source = function->take_source();
    if (*attribute_trees == 0) {
      TokenStream output = TokenStream::from_trees(generated);
      output.append(std::move(source));
      return output;
    }
    std::vector<TokenTree> trees = std::move(source).into_trees();
    trees.insert(trees.begin() + static_cast<std::ptrdiff_t>(*attribute_trees),
                 std::make_move_iterator(generated.begin()),
                 std::make_move_iterator(generated.end()));
    return TokenStream::from_trees(trees);
  }

  // The outer attributes end inside an invisible group: print the parts one by one.
  std::vector<TokenTree> trees;
  function->print_outer_attributes(trees);
  trees.insert(trees.end(), std::make_move_iterator(generated.begin()),
               std::make_move_iterator(generated.end()));
  function->print_visibility(trees);
  function->print_signature(trees);
  function->print_body(trees);
  TokenStream output = TokenStream::from_trees(trees);
  return output;
}

}  // namespace quarvex::previous_syntax
