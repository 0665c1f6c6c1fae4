// Items that must parse as functions; shared by the printing test and the rustc check.
#pragma once

namespace quarvex::syntax {

struct AcceptedItem {
  const char* args;
  const char* item;
  bool invisible_groups = false;
};

inline const AcceptedItem kAcceptedItems[] = {
    {"xq_open", "fn f() {}"},
    {"r#type", "pub fn f() {}"},
    {"union", "fn f() {}"},
    {"«xq_open»", "fn f() {}", true},
    {"xq_open", "fn f<T: Clone>(x: &T, y: Vec<u8>) -> Option<T> where T: Default { None }"},
    {"xq_open", "/// Opens it.\n/// Really.\n#[inline]\n#[allow(unused, dead_code)]\nfn f() {}"},
    {"xq_open",
     "#[doc = \"x\"] #[cfg_attr(test, inline)] #[must_use = \"why\"] fn f() -> u8 { 1 }"},
    {"xq_open", "fn f() {\n    #![allow(unused)]\n    //! Inner doc.\n    let x = 1;\n}"},
    {"xq_open", "pub(crate) const unsafe extern \"C\" fn f(p: *const u8, n: usize) -> i32 { 0 }"},
    {"xq_open", "pub(self) async fn f() {}"},
    {"xq_open", "pub(super) unsafe fn f() {}"},
    {"xq_open", "pub(in crate::a) extern fn f() {}"},
    {"xq_open", "extern \"system\" fn f() {}"},
    {"xq_open", "fn m(&self) -> &str { &self.name }"},
    {"xq_open", "fn m(&mut self, v: u8) { self.v = v; }"},
    {"xq_open", "fn m(&'a mut self) {}"},
    {"xq_open", "fn m(self: Box<Self>) {}"},
    {"xq_open", "fn m(mut self, other: Self) -> Self { self }"},
    {"xq_open", "fn m(self: &std::rc::Rc<Self>, x: u8,) {}"},
    {"xq_open",
     "fn f<'a, 'b: 'a, T: ?Sized + Iterator<Item = u8> + 'a, const N: usize>(x: &'a T, a: [u8; "
     "N]) where for<'c> &'c T: Send, 'b: 'a, {}"},
    {"xq_open", "fn f<T = u8, const N: usize = 3,>() {}"},
    {"xq_open", "fn f(_: u8, (a, b): (u8, u16), [c, ..]: [u8; 4], S { x, .. }: S) {}"},
    {"xq_open", "fn f(mut x: u8, ref y: u8, T(z): T, &w: &u8) {}"},
    {"xq_open", "fn f(f: fn(u8) -> u8, g: &dyn Fn(&str) -> String, h: impl FnOnce() + Send) {}"},
    {"xq_open", "fn f(x: <T as Trait>::Assoc, y: ::std::vec::Vec<u8>, z: crate::a::B<'static>) {}"},
    {"xq_open", "fn f(x: (), y: (u8,), z: !, w: _, v: *mut u8) {}"},
    {"xq_open", "fn f() -> impl Iterator<Item = u8> + 'static { 0..1 }"},
    {"xq_open", "fn f() -> Box<dyn std::error::Error + Send + Sync> { todo!() }"},
    {"xq_open", "fn f() -> Result<(), String> { Ok(()) }"},
    {"xq_open", "fn f() { m! { = > @ $x } ; [ 1, 2 ] . iter ( ) ; 'a: loop { break 'a; } }"},
    {"xq_open", "fn f() { if a { b } else if c { d } else { e } match x { _ => {} } }"},
    {"xq_open", "fn f() -> i32 { let s = \"text\"; r#\"raw\"#.len() as i32 + 1_000i32 - 0x1f }"},
    {"xq_open",
     "fn f(x: Vec<'static, u8>, y: Vec<::std::X>, z: Vec<u8>::Item, w: &Vec<Vec<u8>>) -> "
     "Result<(), E> { match x { _ | 0 => {} a | b'x' | _ => {} } }"},
    {"xq_open", "fn f(x: Vec<«u8»>, y: «Vec»<u8>) -> «Result»<(), E> { let («_» | _) = 1; }", true},
    {"xq_open", "fn f(a: &«'a» mut T, b: &'a «mut» T, c: &«mut» T, d: &'static mut [u8]) {}", true},
    {"xq_open", "fn f(x: [u8], y: [Self]) { match x { Some(x) | Some(_) | T(1) => {} } }"},
    {"xq_open", "fn f(x: [«u8»], y: «[u8]») { let Some(«x») = y; }", true},
    {"xq_open",
     "fn f(a: std::collections::HashMap<K, V>, b: a::b::C, c: a::b::C<u8>::D, d: a::b::c!()) {}"},
    {"xq_open", "fn f(a: a::«b»::c<u8>, b: «a»::b::c, c: a::b::c«<u8>») {}", true},
    {"xq_open", "«pub» fn f() {}", true},
    {"xq_open", "«» fn f() {}", true},
    {"xq_open", "fn f() -> «u8» { 1 }", true},
    // Names and literals next to invisible groups, which the operand rule looks through.
    {"xq_open", "fn f() -> u8 { «!c».d(); e «.f»; «g»::h; «1».max(2); i }", true},
    // Statements that begin with a path, a macro's or not, and `unsafe` blocks.
    {"xq_open",
     "fn f() { a::b!(1); a::b::c! {} x::y(); self::m![]; super::n!(); a::b; a != b; "
     "unsafe { g() } unsafe {} }"},
    {"xq_open", "fn f() { a::«b»!(); «a»::b!(); a «::» c!(); d::e «!» (); g::h «»; }", true},
    // Block-like statements that a method call, a field or `?` makes operands of.
    {"xq_open",
     "fn f() { match a { _ => b }.c(); if a { b } else { c }.d()?; unsafe { g() }.h; "
     "{ x }?; loop {} unsafe {} }"},
    // An operand read from inside an invisible group, its end before the level's.
    {"xq_open", "fn f() -> u8 { loop { «break 1» } «return x» . y; «return g» (1) }", true},
    {"xq_open", "«#[inline]» fn f() {}", true},
    {"xq_open", "unsafe extern \"C\" fn f(x: i32, ...) {}"},
    {"xq_open", "#[unsafe(no_mangle)] pub extern \"C\" fn f() {}"},
    // `as` begins no operand of `return`: the `return` is cast.
    {"xq_open", "fn f() -> u8 { return as u8; }"},
    {"xq_open", "fn f() { if return S { a: 1 } {} }"},
    {"xq_open", "fn f() { x.4294967295; x.0x1F; x.1.2; }"},
    {"xq_open", "fn f(x: fn(mut self), y: fn(self: u8), z: fn(mut self: u8)) {}"},
    // Every operator after an operand, each told by its characters' codes; `=>` is none.
    {"xq_open",
     "fn f() { a += 1; a -= 1; a *= 2; a /= 2; a %= 2; a ^= 1; a &= 1; a |= 1; a <<= 1; a >>= 1; "
     "b = a && c || d & e | g ^ h; b = a << 1 >> 2 <= 3; b = a != c; b = a >= c && c < d; "
     "b = a == c && c > d; b = a - -c * !d / e % f; r = a..b; r = a..=b; c = a as u8 + 1; "
     "match a { _ if a < b => {} _ if a => {} } }"},
    {"xq_open", "fn f() { a «<<=» 1; b = a «>=» c; b = «a» «==» c; r = a «..» b; a = b «as» u8; }",
     true},
};

// Syntax the crate reads that rustc parses only behind these features: const trait bounds
// and closure binders (a `static` closure also needs coroutines).
inline constexpr const char* kGatedFeatures =
    "#![feature(const_trait_impl, closure_lifetime_binder, coroutines, builtin_syntax)]";
inline const AcceptedItem kAcceptedGatedItems[] = {
    {"xq_open",
     "fn f<T: [const] Tr + const Tr2>(x: impl [const] Tr) where T: for<'a> [const] A<'a> {}"},
    {"xq_open", "fn f<T: (const Tr)>(x: impl for<'a> const Fn(&'a u8)) {}"},
    {"xq_open", "fn f() { let g = for<'a> |x: &'a u8| *x; for<'a> async move |x: &'a u8| *x; }"},
    {"xq_open", "fn f() { let g = for<> || 1; let h = for<'a, 'b: 'a> static move || 1; }"},
    {"xq_open", "fn f() { builtin # offset_of(A, b); }"},
};

// Syntax the crate reads that rustc 1.95 refuses even behind features; the crate is followed.
inline const AcceptedItem kAcceptedBeyondRustc[] = {
    {"xq_open", "fn f(x: builtin # type_ascribe(u8, A)) {}"},
};

}  // namespace quarvex::syntax
