// The C declarations of `native/xqfile.c`; private, so the docs show only the safe wrappers.
use std::ffi::{c_char, c_int, c_long, c_ulong, c_void};

#[repr(C)]
pub struct XqFile {
    _private: [u8; 0],
}

extern "C" {
    pub static xq_last_error: c_int;
    pub fn xq_open(path: *const c_char, mode: *const c_char) -> *mut XqFile;
    pub fn xq_close(file: *mut XqFile) -> c_int;
    pub fn xq_read(file: *mut XqFile, buffer: *mut c_void, size: c_ulong) -> c_long;
    pub fn xq_write(file: *mut XqFile, buffer: *const c_void, size: c_ulong) -> c_long;
    pub fn xq_seek(file: *mut XqFile, offset: c_long) -> c_int;
    pub fn xq_rewind(file: *mut XqFile);
    pub fn xq_size(file: *mut XqFile) -> c_long;
    pub fn xq_flush(file: *mut XqFile) -> c_int;
}
