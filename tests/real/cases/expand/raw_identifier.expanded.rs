use quarvex_macros::corresponds;

#[doc = ""]
#[doc = "This corresponds to [`type`](@DOCS_BASE_URL@/docs/manmaster/man3/type.html)."]
#[doc(alias = "type")]
pub fn kind() {}
