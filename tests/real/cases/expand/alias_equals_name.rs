use quarvex_macros::corresponds;

// The compiler rejects an alias equal to the item's own name, so none is emitted here.
#[corresponds(foo)]
pub fn foo() {}

// A raw argument on a raw name: the alias text `r#bar` differs from the name `bar`.
#[corresponds(r#bar)]
pub fn r#bar() {}
