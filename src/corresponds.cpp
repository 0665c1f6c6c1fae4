#include "src/corresponds.h"

#include <span>
#include <string>
#include <vector>

#include "src/doc_line.h"
#include "src/error_tokens.h"
#include "syntax/item_fn.h"

namespace quarvex {
namespace {

using host::Span;
using host::TokenStream;
using host::TokenTree;

TokenTree punct(char ch, Span site) {
  return host::Punct(ch, host::Spacing::Alone, site);
}

TokenTree group(host::Delimiter delimiter, std::span<TokenTree> content, Span site) {
  return host::Group(delimiter, TokenStream::from_trees(content),
                     host::DelimSpan{site, site, site});
}

// The three generated attributes, tree by tree: the empty string literal parsed from text, the
// other literals from the string-literal constructor, everything with the call-site span.
// Building them from trees, not from one parsed text, spares the compiler a source file of its
// own for every distinct doc line. The contents of each attribute are arrays on the stack:
// their trees are consumed as they are sent.
class GeneratedAttributes {
 public:
  GeneratedAttributes(std::string_view native_name, bool with_alias)
      : site_(Span::call_site()),
        trees_{punct('#', site_), empty_doc(), punct('#', site_), link_doc(native_name),
               punct('#', site_),
               // Without the alias the last two trees are never sent.
               with_alias ? alias_doc(native_name) : punct('#', site_)},
        count_(with_alias ? 6 : 4) {}

  std::span<TokenTree> trees() { return std::span<TokenTree>(trees_, count_); }

 private:
  TokenTree empty_doc() {
    TokenTree content[] = {host::Ident::known("doc", site_), punct('=', site_),
                           host::Literal::from_str("\"\"")};
    return group(host::Delimiter::Bracket, content, site_);
  }
  TokenTree link_doc(std::string_view native_name) {
    // The sentence is checked for escapes by its name alone.
    const DocLine line(native_name);
    TokenTree content[] = {host::Ident::known("doc", site_), punct('=', site_),
                           line.plain() ? host::Literal::plain_string(line.text())
                                        : host::Literal::string(line.text())};
    return group(host::Delimiter::Bracket, content, site_);
  }
  TokenTree alias_doc(std::string_view native_name) {
    TokenTree alias[] = {host::Ident::known("alias", site_), punct('=', site_),
                         host::Literal::string(native_name)};
    TokenTree content[] = {host::Ident::known("doc", site_),
                           group(host::Delimiter::Parenthesis, alias, site_)};
    return group(host::Delimiter::Bracket, content, site_);
  }

  Span site_;
  TokenTree trees_[6];
  std::size_t count_;
};

// rustc refuses a doc alias equal to the item's own name, comparing the alias with the name
// without `r#`; the native name is compared the same way.
bool alias_is_item_name(std::string_view native_name, const host::Ident& function_name) {
  return native_name == function_name.name();
}

}  // namespace

TokenStream corresponds(TokenStream args, TokenStream item) {
  auto native = syntax::parse_identifier(std::move(args));
  if (!native) return error_tokens(native.error());
  auto function = syntax::parse_function_item(std::move(item));
  if (!function) return error_tokens(function.error());

  // The name without `r#`: in the link `r#` would start a URL fragment, and nobody searches
  // for an alias spelled `r#type`.
  const std::string_view native_name = native->name();
  GeneratedAttributes generated(native_name, !alias_is_item_name(native_name, function->name()));

  // The item goes back as the untouched copy the parser kept, joined as a stream when it has
  // no outer attributes, opened and spliced when it has.
  if (auto attribute_trees = function->outer_attribute_trees()) {
    TokenStream source = function->take_source();
    if (*attribute_trees == 0) {
      TokenStream output = TokenStream::from_trees(generated.trees());
      output.append(std::move(source));
      return output;
    }
    return std::move(source).with_trees_at(*attribute_trees, generated.trees());
  }

  // The outer attributes end inside an invisible group: print the parts one by one.
  std::vector<TokenTree> trees;
  function->print_outer_attributes(trees);
  trees.insert(trees.end(), std::make_move_iterator(generated.trees().begin()),
               std::make_move_iterator(generated.trees().end()));
  function->print_visibility(trees);
  function->print_signature(trees);
  function->print_body(trees);
  TokenStream output = TokenStream::from_trees(trees);
  return output;
}

}  // namespace quarvex
