// error 5:1: expected `fn`
use quarvex_macros::corresponds;

#[corresponds(stat)]
struct Stat;
