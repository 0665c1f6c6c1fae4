//! `#[corresponds(NATIVE_NAME)]` for functions that wrap a native C library.
//!
//! ```ignore
//! use quarvex_macros::corresponds;
//!
//! /// Opens a file.
//! #[corresponds(xq_open)]
//! pub fn open(path: &CStr) -> Result<Handle, Error> { ... }
//! ```
//!
//! The function comes back with three documentation attributes after its outer attributes: an
//! empty line, a sentence linking the native function's manual page, and a search alias under
//! the native name. A mistake becomes a compile error at the offending tokens.
//!
//! The expansion is the C++ engine that the direct plug-in `libquarvex_macros.so` is built
//! from; this crate's Rust code only serves it the token operations of the stable
//! `proc_macro` API. `QUARVEX_DOCS_BASE_URL` (scheme and host, read when this crate is built)
//! chooses the site that the links point to.

extern crate proc_macro;

mod host;

use proc_macro::TokenStream;

/// Adds the manual-page doc line and the search alias of `NATIVE_NAME` to a function.
#[proc_macro_attribute]
pub fn corresponds(args: TokenStream, item: TokenStream) -> TokenStream {
    host::expand(args, item)
}
