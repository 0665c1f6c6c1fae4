use quarvex_macros::corresponds;

#[doc = ""]
#[doc = "This corresponds to [`getpid`](@DOCS_BASE_URL@/docs/manmaster/man3/getpid.html)."]
#[doc(alias = "getpid")]
pub fn process_id() -> u32 {
    1
}

#[doc = ""]
#[doc = "This corresponds to [`getpid`](@DOCS_BASE_URL@/docs/manmaster/man3/getpid.html)."]
#[doc(alias = "getpid")]
pub fn own_id() -> u32 {
    2
}
