// error 4:15: expected identifier, found keyword `fn`
use quarvex_macros::corresponds;

#[corresponds(fn)]
fn f() {}
