// error 4:17: unexpected token
use quarvex_macros::corresponds;

#[corresponds(a b)]
struct S;
