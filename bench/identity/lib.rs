//! The floor of any attribute: gives the item back untouched and decodes nothing. Whatever
//! an attribute costs beyond this is its own work; up to this the compiler pays for every
//! attribute (turning the item into tokens, calling the plug-in, parsing the result back).
//!
//! Built by the compiler under test:
//! `rustc --edition 2021 --crate-type proc-macro -C opt-level=3 bench/identity/lib.rs`.

extern crate proc_macro;

use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn corresponds(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
