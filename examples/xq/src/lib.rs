//! `xq`: safe wrappers around a few functions of the C library. Every wrapper names the C
//! function it stands for with `#[corresponds(...)]`, which links its documentation to the
//! function's manual page and makes the C name searchable.
//!
//! The crate has no build manifest: `scripts/run-example.sh` compiles it with rustc directly,
//! passing the plug-in with `--extern quarvex_macros=.../libquarvex_macros.so`.

use std::ffi::{c_char, c_int, c_long, CStr, CString};

use quarvex_macros::corresponds;

// The C declarations; they are private, so the docs show only the safe wrappers.
mod native {
    use super::{c_char, c_int, c_long};

    extern "C" {
        pub fn strlen(s: *const c_char) -> usize;
        pub fn abs(n: c_int) -> c_int;
        pub fn labs(n: c_long) -> c_long;
        pub fn atoi(s: *const c_char) -> c_int;
        pub fn toupper(c: c_int) -> c_int;
        pub fn getpid() -> c_int;
    }
}

/// Length of a C string in bytes, not counting its terminating NUL.
#[corresponds(strlen)]
pub fn length(s: &CStr) -> usize {
    // SAFETY: a `CStr` is NUL-terminated.
    unsafe { native::strlen(s.as_ptr()) }
}

/// Absolute value of an `i32`. The result for `i32::MIN` is undefined in C; it is avoided here.
#[corresponds(abs)]
pub fn absolute(n: i32) -> Option<i32> {
    // SAFETY: plain value in, plain value out; the one undefined input is excluded.
    (n != i32::MIN).then(|| unsafe { native::abs(n) })
}

/// Absolute value of a C `long`.
#[corresponds(labs)]
pub fn absolute_long(n: i64) -> Option<i64> {
    // SAFETY: as for `absolute`.
    (n != i64::MIN).then(|| unsafe { native::labs(n as c_long) as i64 })
}

/// The id of the calling process.
#[corresponds(getpid)]
pub fn process_id() -> u32 {
    // SAFETY: getpid has no preconditions and cannot fail.
    unsafe { native::getpid() as u32 }
}

/// An owned C string with a few of the C library's string functions as methods.
pub struct Text {
    bytes: CString,
}

impl Text {
    /// A text from a Rust string; `None` when it contains a NUL byte.
    pub fn new(s: &str) -> Option<Text> {
        CString::new(s).ok().map(|bytes| Text { bytes })
    }

    /// Length in bytes.
    #[corresponds(strlen)]
    pub fn len(&self) -> usize {
        length(&self.bytes)
    }

    /// Whether the text is empty.
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The number the text starts with, 0 when it starts with none.
    #[corresponds(atoi)]
    pub fn leading_number(&self) -> i32 {
        // SAFETY: the pointer is a valid NUL-terminated string for the whole call.
        unsafe { native::atoi(self.bytes.as_ptr()) }
    }

    /// The text with ASCII letters in upper case, as the C locale sees them.
    #[corresponds(toupper)]
    pub fn to_upper(&self) -> String {
        self.bytes
            .as_bytes()
            .iter()
            // SAFETY: toupper accepts any value of unsigned char.
            .map(|&b| unsafe { native::toupper(c_int::from(b)) } as u8 as char)
            .collect()
    }

    /// The text as a C string pointer, valid while `self` lives.
    pub fn as_ptr(&self) -> *const c_char {
        self.bytes.as_ptr()
    }
}
