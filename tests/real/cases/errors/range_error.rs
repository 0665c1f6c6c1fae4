// error 5:9-5:21: at least one trait must be specified
use quarvex_macros::corresponds;

#[corresponds(xq_s)]
fn f(x: impl 'static) {}
