// The library's three generated attributes for `name`, as one stream parsed from one text: the
// fewest round trips (the library builds the same tokens tree by tree, which costs more round
// trips but spares the compiler a source file per distinct doc line).
fn generated_attributes(name: &str) -> proc_macro::TokenStream {
    let line = format!(
        "This corresponds to [`{name}`](https://docs.example.org/docs/manmaster/man3/{name}.html)."
    );
    format!("#[doc = \"\"] #[doc = {line:?}] #[doc(alias = {name:?})]")
        .parse()
        .expect("three doc attributes")
}

// The attributes in front of `item`, joined as streams: the item is passed on by its handle.
fn prepend(name: &str, item: proc_macro::TokenStream) -> proc_macro::TokenStream {
    let mut out = generated_attributes(name);
    out.extend([item]);
    out
}
