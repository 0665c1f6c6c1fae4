//! A diagnostic attribute: emits the same three doc attributes as `#[corresponds(NAME)]` (an
//! empty doc line, the doc line with its link, the alias) in front of the item, without
//! reading the item. What it costs beyond the identity attribute is the price of the output
//! alone: the compiler parsing the attributes' text (the library builds them tree by tree
//! instead), joining two streams, and parsing three more attributes per function.
//!
//! Built by the compiler under test:
//! `rustc --edition 2021 --crate-type proc-macro -C opt-level=3 bench/prepend/lib.rs`.

extern crate proc_macro;

use proc_macro::TokenStream;

include!("output.rs");

#[proc_macro_attribute]
pub fn corresponds(args: TokenStream, item: TokenStream) -> TokenStream {
    prepend(&args.to_string(), item)
}
