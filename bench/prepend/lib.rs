//! A diagnostic attribute: emits the same three doc attributes as `#[corresponds(NAME)]` (an
//! empty doc line, the doc line with its link, the alias) in front of the item, without
//! reading the item. What it costs beyond the identity attribute is the price of the output
//! alone: the compiler serving the new tokens and parsing three more attributes per function.
//!
//! Built by the compiler under test:
//! `rustc --edition 2021 --crate-type proc-macro -C opt-level=3 bench/prepend/lib.rs`.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

fn attribute(content: Vec<TokenTree>) -> [TokenTree; 2] {
    [
        TokenTree::Punct(Punct::new('#', Spacing::Alone)),
        TokenTree::Group(Group::new(Delimiter::Bracket, content.into_iter().collect())),
    ]
}

fn doc_equals(value: impl IntoIterator<Item = TokenTree>) -> Vec<TokenTree> {
    let mut content = vec![
        TokenTree::Ident(Ident::new("doc", Span::call_site())),
        TokenTree::Punct(Punct::new('=', Spacing::Alone)),
    ];
    content.extend(value);
    content
}

#[proc_macro_attribute]
pub fn corresponds(args: TokenStream, item: TokenStream) -> TokenStream {
    let name = args.to_string();
    let empty: TokenStream = "\"\"".parse().expect("an empty string literal");
    let line = format!(
        "This corresponds to [`{name}`](https://docs.example.org/docs/manmaster/man3/{name}.html)."
    );
    let alias = vec![
        TokenTree::Ident(Ident::new("alias", Span::call_site())),
        TokenTree::Punct(Punct::new('=', Spacing::Alone)),
        TokenTree::Literal(Literal::string(&name)),
    ];
    let mut out = TokenStream::new();
    out.extend(attribute(doc_equals(empty)));
    out.extend(attribute(doc_equals([TokenTree::Literal(Literal::string(&line))])));
    out.extend(attribute(vec![
        TokenTree::Ident(Ident::new("doc", Span::call_site())),
        TokenTree::Group(Group::new(Delimiter::Parenthesis, alias.into_iter().collect())),
    ]));
    out.extend(item);
    out
}
