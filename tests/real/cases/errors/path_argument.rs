// error 4:19: unexpected token
use quarvex_macros::corresponds;

#[corresponds(libc::strlen)]
fn f() {}
