use quarvex_macros::corresponds;

#[doc = ""]
#[doc = "This corresponds to [`strlen`](@DOCS_BASE_URL@/docs/manmaster/man3/strlen.html)."]
#[doc(alias = "strlen")]
fn length() {}
