use quarvex_macros::corresponds;

#[doc = ""]
#[doc = "This corresponds to [`abs`](@DOCS_BASE_URL@/docs/manmaster/man3/abs.html)."]
#[doc(alias = "abs")]
pub(crate) fn absolute(x: i32) -> i32 {
    //! Inner documentation.
    #![allow(unused_mut)]
    let mut y = x;
    if y < 0 {
        y = -y;
    }
    y
}
