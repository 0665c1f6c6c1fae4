use quarvex_macros::corresponds;

/// Opens the thing.
#[inline]
#[corresponds(open)]
/// Returns its descriptor.
#[allow(unused_variables)]
#[must_use]
pub fn open_thing(flags: i32) -> i32 {
    0
}
