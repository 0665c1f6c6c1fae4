//! Bindings of a native library, documented with the plug-in.
#![deny(missing_docs)]
use quarvex_macros::corresponds;

/// Opens a handle.
#[corresponds(xq_open)]
pub fn open() -> i32 {
    1
}

/// The alias and the link are there: a doc test would see them.
#[corresponds(xq_close)]
pub fn close(handle: i32) -> i32 {
    handle - 1
}
