use quarvex_macros::corresponds;

#[corresponds(getpid)]
pub fn process_id() -> u32 {
    1
}

#[corresponds(getpid)]
pub fn own_id() -> u32 {
    2
}
