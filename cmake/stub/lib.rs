// Declaration stub: compiled only so that the compiler writes the metadata of a proc-macro
// crate named quarvex_macros with one attribute. The plug-in carries that metadata; the
// attribute's real work is the C++ library's.
extern crate proc_macro;

use proc_macro::TokenStream;

#[proc_macro_attribute]
pub fn corresponds(_args: TokenStream, item: TokenStream) -> TokenStream {
    item
}
