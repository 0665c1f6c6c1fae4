// A short tour of the xq bindings; its output is checked by the real-compiler tests.
use std::ffi::CStr;

fn main() {
    let hello = CStr::from_bytes_with_nul(b"hello\0").unwrap();
    println!("length(\"hello\") = {}", xq::length(hello));
    println!("absolute(-7) = {:?}", xq::absolute(-7));
    println!("absolute(i32::MIN) = {:?}", xq::absolute(i32::MIN));
    println!("absolute_long(-40000000000) = {:?}", xq::absolute_long(-40_000_000_000));
    println!("process id > 0: {}", xq::process_id() > 0);

    let text = xq::Text::new("42 apples").unwrap();
    println!("len = {}, empty = {}", text.len(), text.is_empty());
    println!("leading number = {}", text.leading_number());
    println!("upper = {}", text.to_upper());
}
