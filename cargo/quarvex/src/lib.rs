//! The `corresponds` attribute for Cargo projects.
//!
//! ```ignore
//! use quarvex::corresponds;
//!
//! #[corresponds(xq_open)]
//! pub fn open(path: &CStr) -> Result<Handle, Error> { ... }
//! ```
//!
//! `#[corresponds(NATIVE_NAME)]` on a function adds three documentation attributes: an empty
//! line, a sentence linking to the native function's manual page, and a search alias under the
//! native name. It comes from the C++ plug-in `libquarvex_macros.so`, which this package's build
//! script builds with CMake for the compiler that Cargo runs. Set `QUARVEX_DOCS_BASE_URL`
//! (scheme and host, for example `https://man.example.org`) when building to choose the site
//! that the links point to.
#![no_std]

// Found through the search path that the build script adds, not through Cargo: the plug-in is
// no Cargo package. rustdoc gets no such path for this package's own documentation, which
// therefore goes without the re-export; crates that use the attribute are documented in full.
#[cfg(not(doc))]
extern crate quarvex_macros;

#[cfg(not(doc))]
pub use quarvex_macros::corresponds;
