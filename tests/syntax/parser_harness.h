// Runs the parser inside a simulated compiler call the way the expansion uses it: the
// argument stream first, then (only if that parsed) the item stream. A parse error comes back
// as `::core::compile_error!{..}` tokens; a parsed function comes back as its parts in output
// order, without anything inserted, so a test sees exactly what the parser printed.
#pragma once

#include <string_view>

#include <map>
#include <memory>
#include <vector>

#include "host/protocol.h"
#include "simhost/sim_host.h"
#include "src/error_tokens.h"
#include "src/run.h"
#include "syntax/item_fn.h"

namespace quarvex::syntax::testing {

namespace detail {

inline host::TokenStream parse_only(host::TokenStream args, host::TokenStream item) {
  std::vector<host::TokenTree> out;
  auto name = parse_identifier(std::move(args));
  if (!name) return error_tokens(name.error());
  auto fn = parse_function_item(std::move(item));
  if (!fn) return error_tokens(fn.error());
  fn->print_outer_attributes(out);
  fn->print_visibility(out);
  fn->print_signature(out);
  fn->print_body(out);
  return host::TokenStream::from_trees(out);
}

inline abi::Buffer run_grouped(abi::BridgeConfig config) {
  return run_macro(host::Family::Grouped, config, &parse_only);
}
inline abi::Buffer run_flat(abi::BridgeConfig config) {
  return run_macro(host::Family::Flat, config, &parse_only);
}

}  // namespace detail

inline simhost::SimHost& parser_host(host::Family family, bool invisible_groups = false) {
  static std::map<std::pair<host::Family, bool>, std::unique_ptr<simhost::SimHost>> hosts;
  auto& slot = hosts[{family, invisible_groups}];
  if (!slot) {
    simhost::Options options;
    options.invisible_groups = invisible_groups;
    slot = std::make_unique<simhost::SimHost>(family, options);
    slot->use_run_function(family == host::Family::Flat ? &detail::run_flat : &detail::run_grouped);
  }
  return *slot;
}

inline simhost::Expansion parse_through_host(std::string_view source,
                                             host::Family family = host::Family::Flat,
                                             bool invisible_groups = false) {
  return parser_host(family, invisible_groups).expand(source);
}

}  // namespace quarvex::syntax::testing
