#include "src/corresponds.h"

#include <string>
#include <vector>

#include "host/literal_escape.h"
#include "src/doc_line.h"
#include "src/error_tokens.h"
#include "syntax/item_fn.h"

namespace quarvex {
namespace {

using host::TokenStream;
using host::TokenTree;

void append_string_literal(std::string& text, std::string_view value) {
  text += '"';
  host::append_escaped_string(text, value);
  text += '"';
}

// The three generated attributes as source text. The compiler parses it in one round trip
// into exactly the tokens a tree-by-tree construction would give: `#` and `=` alone, plain
// `doc`/`alias` identifiers, string literals escaped as the string-literal constructor escapes
// them, every span the call site.
std::string generated_attributes(std::string_view native_name, bool with_alias) {
  std::string text = "#[doc = \"\"] #[doc = ";
  append_string_literal(text, doc_line(native_name));
  text += ']';
  if (with_alias) {
    text += " #[doc(alias = ";
    append_string_literal(text, native_name);
    text += ")]";
  }
  return text;
}

// rustc refuses a doc alias equal to the item's own name, comparing the alias with the name
// without `r#`; `#[corresponds(r#foo)] fn r#foo` therefore keeps its alias "r#foo".
bool alias_is_item_name(std::string_view native_name, const host::Ident& function_name) {
  return native_name == function_name.name();
}

}  // namespace

TokenStream corresponds(TokenStream args, TokenStream item) {
  auto native = syntax::parse_identifier(std::move(args));
  if (!native) return error_tokens(native.error());
  auto function = syntax::parse_function_item(std::move(item));
  if (!function) return error_tokens(function.error());

  const std::string native_name = native->to_string();
  TokenStream generated = TokenStream::from_str(
      generated_attributes(native_name, !alias_is_item_name(native_name, function->name())));

  // The item goes back as the untouched copy the parser kept: one round trip without outer
  // attributes, three with them (the copy and the generated attributes opened, then joined).
  if (auto attribute_trees = function->outer_attribute_trees()) {
    TokenStream source = function->take_source();
    if (*attribute_trees == 0) {
      generated.append(std::move(source));
      return generated;
    }
    std::vector<TokenTree> trees = std::move(source).into_trees();
    std::vector<TokenTree> attrs = std::move(generated).into_trees();
    trees.insert(trees.begin() + static_cast<std::ptrdiff_t>(*attribute_trees),
                 std::make_move_iterator(attrs.begin()), std::make_move_iterator(attrs.end()));
    return TokenStream::from_trees(trees);
  }

  // The outer attributes end inside an invisible group: print the parts one by one.
  std::vector<TokenTree> trees;
  function->print_outer_attributes(trees);
  std::vector<TokenTree> attrs = std::move(generated).into_trees();
  trees.insert(trees.end(), std::make_move_iterator(attrs.begin()),
               std::make_move_iterator(attrs.end()));
  function->print_visibility(trees);
  function->print_signature(trees);
  function->print_body(trees);
  TokenStream output = TokenStream::from_trees(trees);
  return output;
}

}  // namespace quarvex
