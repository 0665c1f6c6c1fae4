use quarvex_macros::corresponds;

#[corresponds(abs)]
pub(crate) fn absolute(x: i32) -> i32 {
    //! Inner documentation.
    #![allow(unused_mut)]
    let mut y = x;
    if y < 0 {
        y = -y;
    }
    y
}
