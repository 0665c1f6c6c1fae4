// error 4:1: unexpected end of input, expected identifier
use quarvex_macros::corresponds;

#[corresponds()]
fn f() {}
