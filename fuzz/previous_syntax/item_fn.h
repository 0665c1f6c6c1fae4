// A function item with a body, as the expansion needs it: its name, and its parts in output
// order, each handed back as it came in.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "host/token_model.h"
#include "fuzz/previous_syntax/parse_error.h"
#include "fuzz/previous_syntax/token_buffer.h"

namespace quarvex::previous_syntax {

class FunctionItem {
 public:
  const host::Ident& name() const { return name_; }

  // The item exactly as it came in, attributes included: an untouched copy taken before the
  // parse, which costs the compiler one clone instead of a rebuild of every group the parse
  // entered. Once taken, the parts below are not printed.
  host::TokenStream take_source();
  // How many top-level trees of the item hold its outer attributes, when that boundary lies
  // between two top-level trees (it can lie inside an invisible group).
  std::optional<std::size_t> outer_attribute_trees() const;

  // Move the parts, in output order, to the end of `out`; each part once, the body last.
  void print_outer_attributes(std::vector<host::TokenTree>& out);
  void print_visibility(std::vector<host::TokenTree>& out);
  void print_signature(std::vector<host::TokenTree>& out);
  // The brace group: inner attributes first, then the statements.
  void print_body(std::vector<host::TokenTree>& out);

 private:
  friend Reported<FunctionItem> parse_function_item(host::TokenStream item);
  FunctionItem(std::unique_ptr<TokenBuffer> buffer, host::TokenStream source, host::Ident name)
      : buffer_(std::move(buffer)), source_(std::move(source)), name_(name) {}

  std::unique_ptr<TokenBuffer> buffer_;
  host::TokenStream source_;
  host::Ident name_;
  // Where each part starts and ends on the top level: positions of cursors whose scope is the
  // whole stream (they may lie inside invisible groups).
  std::uint32_t attrs_begin_ = 0, attrs_end_ = 0, vis_end_ = 0, sig_end_ = 0;
  std::uint32_t body_ = 0;  // the brace group's node
};

// Function : OuterAttribute* Visibility? FunctionQualifiers `fn` IDENTIFIER GenericParams?
//            `(` FunctionParameters? `)` FunctionReturnType? WhereClause? BlockExpression
// and nothing after it.
Reported<FunctionItem> parse_function_item(host::TokenStream item);

// One identifier that is not a reserved word, and nothing after it.
Reported<host::Ident> parse_identifier(host::TokenStream args);

}  // namespace quarvex::previous_syntax
