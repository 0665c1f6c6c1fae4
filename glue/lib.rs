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
//! the native name:
//!
//! ```ignore
//! /// Opens a file.
//! #[doc = ""]
//! #[doc = "This corresponds to [`xq_open`](https://docs.example.org/docs/manmaster/man3/xq_open.html)."]
//! #[doc(alias = "xq_open")]
//! pub fn open(path: &CStr) -> Result<Handle, Error> { ... }
//! ```
//!
//! A raw identifier names the native function without its `r#`. The alias is left out when it
//! equals the function's own name. A mistake becomes a compile error at the offending tokens.
//!
//! # Configuration
//!
//! `QUARVEX_DOCS_BASE_URL` (scheme and host only, read when this crate is built) chooses the
//! site that the links point to, for example in the project's `.cargo/config.toml`:
//!
//! ```toml
//! [env]
//! QUARVEX_DOCS_BASE_URL = "https://man.example.org"
//! ```
//!
//! # Building
//!
//! The expansion is the C++ engine that the direct plug-in `libquarvex_macros.so` is built
//! from; this crate's Rust code only serves it the token operations of the stable
//! `proc_macro` API. Its build script compiles the engine with the [`cc`](https://docs.rs/cc)
//! crate and a C++20 compiler (g++ 11, clang++ 14, Apple clang 14, MSVC 19.29 or later), taken
//! from `CXX_<host triple>`, `HOST_CXX` or `CXX` as `cc` reads them, at the optimisation level
//! of Cargo's profile for this package.

extern crate proc_macro;

mod host;

use proc_macro::TokenStream;

/// Adds the manual-page doc line and the search alias of `NATIVE_NAME` to a function.
#[proc_macro_attribute]
pub fn corresponds(args: TokenStream, item: TokenStream) -> TokenStream {
    host::expand(args, item)
}
