// error 4:16: unexpected token
use quarvex_macros::corresponds;

#[corresponds(a, b)]
fn f() {}
