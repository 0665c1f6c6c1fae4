use quarvex_macros::corresponds;

// The compiler rejects an alias equal to the item's own name, so none is emitted here.
#[doc = ""]
#[doc = "This corresponds to [`foo`](@DOCS_BASE_URL@/docs/manmaster/man3/foo.html)."]
pub fn foo() {}

// Names are compared without `r#`, on either side.
#[doc = ""]
#[doc = "This corresponds to [`bar`](@DOCS_BASE_URL@/docs/manmaster/man3/bar.html)."]
pub fn r#bar() {}

#[doc = ""]
#[doc = "This corresponds to [`baz`](@DOCS_BASE_URL@/docs/manmaster/man3/baz.html)."]
pub fn baz() {}

#[doc = ""]
#[doc = "This corresponds to [`qux`](@DOCS_BASE_URL@/docs/manmaster/man3/qux.html)."]
pub fn r#qux() {}
