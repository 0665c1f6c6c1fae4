use quarvex_macros::corresponds;

#[corresponds(memcpy)]
pub const unsafe extern "C" fn pick<'a, T: Copy, const N: usize>(a: &'a [T; N], _b: &[T; N]) -> &'a [T; N]
where
    T: Default,
{
    a
}

#[corresponds(read)]
pub(crate) async unsafe fn read_later<R>(reader: R) -> Option<R>
where
    R: Send + 'static,
{
    Some(reader)
}
