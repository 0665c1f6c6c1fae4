//! A diagnostic attribute: the least that an attribute can do that looks at the whole item and
//! emits the output of `#[corresponds(NAME)]`. It has the compiler print the item as text (one
//! round trip, cheaper than fetching its trees group by group) and puts the same three doc
//! attributes as the prepend attribute in front of it. It checks nothing; a real attribute
//! must still parse what it read.
//!
//! Built by the compiler under test:
//! `rustc --edition 2021 --crate-type proc-macro -C opt-level=3 bench/printed/lib.rs`.

extern crate proc_macro;

use proc_macro::TokenStream;

include!("../prepend/output.rs");

#[proc_macro_attribute]
pub fn corresponds(args: TokenStream, item: TokenStream) -> TokenStream {
    std::hint::black_box(item.to_string());
    prepend(&args.to_string(), item)
}
