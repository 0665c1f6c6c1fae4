// The attribute's expansion over the previous parser: the reference the differential fuzz
// target compares the library with.
#include "fuzz/previous_syntax/corresponds.h"

#include <span>
#include <string>
#include <vector>

#include "src/doc_line.h"
#include "src/error_tokens.h"
#include "fuzz/previous_syntax/item_fn.h"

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

// `#` and the bracketed group of `content`.
void append_attribute(std::vector<TokenTree>& out, std::span<TokenTree> content) {
  out.emplace_back(punct('#'));
  out.emplace_back(host::Group(host::Delimiter::Bracket, TokenStream::from_trees(content)));
}

// The three generated attributes, tree by tree: the empty string literal parsed from text, the
// other literals from the string-literal constructor, everything with the call-site span.
// Building them from trees, not from one parsed text, spares the compiler a source file of its
// own for every distinct doc line. The contents of each attribute are arrays on the stack:
// their trees are consumed as they are sent.
std::vector<TokenTree> generated_attributes(std::string_view native_name, bool with_alias) {
  std::vector<TokenTree> out;
  out.reserve(6);
  TokenTree empty_doc[] = {ident("doc"), punct('='), host::Literal::from_str("\"\"")};
  append_attribute(out, empty_doc);
  TokenTree link_doc[] = {ident("doc"), punct('='), host::Literal::string(doc_line(native_name))};
  append_attribute(out, link_doc);
  if (with_alias) {
    TokenTree alias[] = {ident("alias"), punct('='), host::Literal::string(native_name)};
    TokenTree alias_doc[] = {
        ident("doc"), host::Group(host::Delimiter::Parenthesis, TokenStream::from_trees(alias))};
    append_attribute(out, alias_doc);
  }
  return out;
}

// rustc refuses a doc alias equal to the item's own name, comparing the alias with the name
// without `r#`; the native name is compared the same way.
bool alias_is_item_name(std::string_view native_name, const host::Ident& function_name) {
  return native_name == function_name.name();
}

// The entries of an error of this parser as the library's report, for the library's error
// tokens: the catalogues are copies of each other, so the kind is left out, and the spans are
// taken on the thread that parsed.
host::TokenStream error_tokens(const ErrorReport& error) {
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

  // The name without `r#`: in the link `r#` would start a URL fragment, and nobody searches
  // for an alias spelled `r#type`.
  const std::string_view native_name = native->name();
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
