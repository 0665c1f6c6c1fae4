use quarvex_macros::corresponds;

// The compiler rejects an alias equal to the item's own name, so none is emitted here.
#[doc = ""]
#[doc = "This corresponds to [`foo`](@DOCS_BASE_URL@/docs/manmaster/man3/foo.html)."]
pub fn foo() {}

// A raw argument on a raw name: the alias text `r#bar` differs from the name `bar`.
#[doc = ""]
#[doc = "This corresponds to [`r#bar`](@DOCS_BASE_URL@/docs/manmaster/man3/r#bar.html)."]
#[doc(alias = "r#bar")]
pub fn r#bar() {}
