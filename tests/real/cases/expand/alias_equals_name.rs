use quarvex_macros::corresponds;

// The compiler rejects an alias equal to the item's own name, so none is emitted here.
#[corresponds(foo)]
pub fn foo() {}

// Names are compared without `r#`, on either side.
#[corresponds(r#bar)]
pub fn r#bar() {}

#[corresponds(r#baz)]
pub fn baz() {}

#[corresponds(qux)]
pub fn r#qux() {}
