//! A diagnostic attribute between the identity floor and a real one: it reads every token of
//! its input over the bridge, entering each group (a clone of the group's stream, then its
//! trees), and gives the item back untouched. What it costs beyond the identity attribute is
//! the price of looking at every token; what an attribute costs beyond it is its own work.
//!
//! Built by the compiler under test:
//! `rustc --edition 2021 --crate-type proc-macro -C opt-level=3 bench/walk/lib.rs`.

extern crate proc_macro;

use proc_macro::{TokenStream, TokenTree};

fn count_trees(stream: TokenStream) -> usize {
    let mut count = 0;
    for tree in stream {
        count += 1;
        if let TokenTree::Group(group) = tree {
            count += count_trees(group.stream());
        }
    }
    count
}

#[proc_macro_attribute]
pub fn corresponds(args: TokenStream, item: TokenStream) -> TokenStream {
    std::hint::black_box(count_trees(args) + count_trees(item.clone()));
    item
}
