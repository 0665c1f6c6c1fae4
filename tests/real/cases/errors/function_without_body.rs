// error 5:14: expected curly braces
use quarvex_macros::corresponds;

#[corresponds(close)]
fn f(fd: i32);
