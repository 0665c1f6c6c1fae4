use quarvex_macros::corresponds;

#[doc = ""]
#[doc = "This corresponds to [`r#type`](@DOCS_BASE_URL@/docs/manmaster/man3/r#type.html)."]
#[doc(alias = "r#type")]
pub fn kind() {}
