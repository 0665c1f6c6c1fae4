use quarvex_macros::corresponds;

#[corresponds(strlen)]
fn length() {}
