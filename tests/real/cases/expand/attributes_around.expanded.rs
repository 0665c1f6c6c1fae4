use quarvex_macros::corresponds;

/// Opens the thing.
#[inline]
/// Returns its descriptor.
#[allow(unused_variables)]
#[must_use]
#[doc = ""]
#[doc = "This corresponds to [`open`](@DOCS_BASE_URL@/docs/manmaster/man3/open.html)."]
#[doc(alias = "open")]
pub fn open_thing(flags: i32) -> i32 {
    0
}
