// Structs, enums and unions, and the fields they hold.
#include "fuzz/previous_syntax/grammar.h"
#include "fuzz/previous_syntax/items.h"
#include "fuzz/previous_syntax/keywords.h"

namespace quarvex::previous_syntax {

namespace {

// ---- Struct : `struct` IDENTIFIER GenericParams? ( WhereClause? ( `{` StructFields? `}` | `;` )
//                | `(` TupleFields? `)` WhereClause? `;` )

// StructField : OuterAttribute* Visibility? IDENTIFIER `:` Type
// (also `_` with an unnamed struct or union type)
Status parse_struct_field(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  bool unnamed = peek(in, keyword("_"));
  if (unnamed) {
    QUARVEX_TRY(parse_any_ident(in));
  } else {
    QUARVEX_TRY(parse_ident(in));
  }
  QUARVEX_TRY(parse_punct(in, ":"));
  if (unnamed &&
      (peek(in, keyword("struct")) || (peek(in, keyword("union")) && peek2(in, kBrace)))) {
    QUARVEX_TRY(parse_any_ident(in));
    return parse_named_fields(in);
  }
  QUARVEX_TRY(parse_type(in));
  return ok();
}

// TupleField : OuterAttribute* Visibility? Type
Status parse_tuple_field(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_type(in));
  return ok();
}

// `(` TupleFields? `)`
Status parse_tuple_fields(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Parenthesis);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_tuple_field);
}

// What follows a struct's generics: the fields and where clause in either order, or `;`.
Status parse_struct_rest(Input& in) {
  if (peek(in, keyword("where"))) {
    QUARVEX_TRY(try_where_clause(in));
    auto body = choose(in, {kBrace, punct(";")});
    if (!body) return std::move(body).error();
    if (*body == kBrace) return parse_named_fields(in);
    return status(parse_punct(in, ";"));
  }
  // `where` is named among the alternatives although it is known to be absent.
  auto body = choose(in, {keyword("where"), kParen, kBrace, punct(";")});
  if (!body) return std::move(body).error();
  if (*body == kBrace) return parse_named_fields(in);
  if (*body == punct(";")) return status(parse_punct(in, ";"));
  QUARVEX_TRY(parse_tuple_fields(in));
  auto after = choose(in, {keyword("where"), punct(";")});
  if (!after) return std::move(after).error();
  if (*after == keyword("where")) {
    QUARVEX_TRY(try_where_clause(in));
    auto semi = choose(in, {punct(";")});
    if (!semi) return std::move(semi).error();
  }
  return status(parse_punct(in, ";"));
}

}  // namespace

Status parse_struct(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "struct"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  return parse_struct_rest(in);
}

namespace {

// ---- Enumeration : `enum` IDENTIFIER GenericParams? WhereClause? `{` EnumItems? `}`

// EnumItem : OuterAttribute* Visibility? IDENTIFIER ( EnumItemTuple | EnumItemStruct )?
//            EnumItemDiscriminant?
Status parse_enum_item(Input& in) {
  QUARVEX_TRY(parse_outer_attributes(in));
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_ident(in));
  if (peek(in, kBrace)) {
    QUARVEX_TRY(parse_named_fields(in));
  } else if (peek(in, kParen)) {
    QUARVEX_TRY(parse_tuple_fields(in));
  }
  // EnumItemDiscriminant : `=` Expression
  if (try_punct(in, "=")) QUARVEX_TRY(parse_expr(in));
  return ok();
}

}  // namespace

Status parse_enumeration(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "enum"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  QUARVEX_TRY(try_where_clause(in));
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_enum_item);
}

// ---- Union : `union` IDENTIFIER GenericParams? WhereClause? `{` StructFields? `}`
Status parse_union(Input& in) {
  QUARVEX_TRY(parse_visibility(in));
  QUARVEX_TRY(parse_keyword(in, "union"));
  QUARVEX_TRY(parse_ident(in));
  QUARVEX_TRY(try_generic_params(in));
  QUARVEX_TRY(try_where_clause(in));
  return parse_named_fields(in);
}

// StructFields in braces: `{` (StructField `,`)* StructField? `}`
Status parse_named_fields(Input& in) {
  auto content = parse_delimited(in, host::Delimiter::Brace);
  if (!content) return std::move(content).error();
  return parse_terminated(*content, parse_struct_field);
}

}  // namespace quarvex::previous_syntax
