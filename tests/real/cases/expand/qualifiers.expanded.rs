use quarvex_macros::corresponds;

#[doc = ""]
#[doc = "This corresponds to [`memcpy`](@DOCS_BASE_URL@/docs/manmaster/man3/memcpy.html)."]
#[doc(alias = "memcpy")]
pub const unsafe extern "C" fn pick<'a, T: Copy, const N: usize>(a: &'a [T; N], _b: &[T; N]) -> &'a [T; N]
where
    T: Default,
{
    a
}

#[doc = ""]
#[doc = "This corresponds to [`read`](@DOCS_BASE_URL@/docs/manmaster/man3/read.html)."]
#[doc(alias = "read")]
pub(crate) async unsafe fn read_later<R>(reader: R) -> Option<R>
where
    R: Send + 'static,
{
    Some(reader)
}
