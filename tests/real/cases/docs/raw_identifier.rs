//! A raw identifier as the native name: its page and alias carry the name without `r#`.
use quarvex_macros::corresponds;

/// Reads the kind.
#[corresponds(r#type)]
pub fn kind() {}
