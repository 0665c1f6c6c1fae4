use quarvex_macros::corresponds;

#[corresponds(r#type)]
pub fn kind() {}
