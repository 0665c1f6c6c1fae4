// Runs the parser inside a simulated compiler call the way the expansion uses it: the
// argument stream first, then (only if that parsed) the item stream. A parse error comes back
// as error tokens; a parsed function comes back as its parts in output order with nothing
// inserted, so a test sees exactly what the parser handed back.
#pragma once

#include <string_view>
#include <vector>

#include "simhost/sim_host.h"
#include "src/error_tokens.h"
#include "syntax/item_fn.h"

namespace quarvex::syntax::testing {

inline host::TokenStream parse_and_print(host::TokenStream args, host::TokenStream item) {
  auto name = parse_identifier(std::move(args));
  if (!name) return error_tokens(name.error());
  auto fn = parse_function_item(std::move(item));
  if (!fn) return error_tokens(fn.error());
  std::vector<host::TokenTree> out;
  fn->print_outer_attributes(out);
  fn->print_visibility(out);
  fn->print_signature(out);
  fn->print_body(out);
  return host::TokenStream::from_trees(out);
}

inline simhost::Expansion parse_in_call(simhost::SimHost& host, std::string_view args,
                                        std::string_view item) {
  return host.with_call(args, item, &parse_and_print);
}

// The item stream handed back untouched: what a faithful printer must reproduce.
inline simhost::Expansion item_as_given(simhost::SimHost& host, std::string_view item) {
  return host.with_call("x", item, [](host::TokenStream, host::TokenStream i) { return i; });
}

}  // namespace quarvex::syntax::testing
