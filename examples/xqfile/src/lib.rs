//! `xqfile`: safe wrappers around the C library in `native/`, the example that
//! `quarvex-coverage` is shown and tested on. Three faults are planted in it on purpose:
//! `open_read_only` names `xq_opne` (a typo of `xq_open`), `rewind`'s body was copied from
//! `seek` and never calls `xq_rewind`, and nothing wraps `xq_flush`.

use std::ffi::{c_char, c_int, c_long, c_ulong, c_void, CStr};

use quarvex_macros::corresponds;

mod ffi;

/// A failed call, with the library's error code.
#[derive(Debug)]
pub struct Error(pub c_int);

// The functions report failure as a negative result.
macro_rules! check {
    ($call:expr) => {{
        let result = unsafe { $call };
        if result < 0 { Err(Error(unsafe { ffi::xq_last_error })) } else { Ok(result) }
    }};
}

/// An open file of the library.
pub struct File(*mut ffi::XqFile);

impl File {
    /// Opens `path` with an `fopen` mode such as `"r"` or `"w+"`.
    #[corresponds(xq_open)]
    pub fn open(path: &CStr, mode: &CStr) -> Option<File> {
        let file = unsafe { ffi::xq_open(path.as_ptr(), mode.as_ptr()) };
        (!file.is_null()).then(|| File(file))
    }

    /// Opens `path` for reading.
    #[corresponds(xq_opne)]
    pub fn open_read_only(path: &CStr) -> Option<File> {
        let mode = b"r\0".as_ptr() as *const c_char;
        let file = unsafe { ffi::xq_open(path.as_ptr(), mode) };
        (!file.is_null()).then(|| File(file))
    }

    /// Reads into `buffer`; the count of bytes read.
    #[corresponds(xq_read)]
    pub fn read(&mut self, buffer: &mut [u8]) -> Result<usize, Error> {
        let n = buffer.len() as c_ulong;
        check!(ffi::xq_read(self.0, buffer.as_mut_ptr() as *mut c_void, n)).map(|n| n as usize)
    }

    /// Writes `data`; the count of bytes written.
    #[quarvex_macros::corresponds(xq_write)]
    pub fn write(&mut self, data: &[u8]) -> Result<usize, Error> {
        let n = data.len() as c_ulong;
        check!(ffi::xq_write(self.0, data.as_ptr() as *const c_void, n)).map(|n| n as usize)
    }

    /// Moves to byte `offset` from the start.
    #[corresponds(xq_seek)]
    pub fn seek(&mut self, offset: u64) -> Result<(), Error> {
        check!(ffi::xq_seek(self.0, offset as c_long)).map(drop)
    }

    /// Moves back to the start.
    #[corresponds(xq_rewind)]
    pub fn rewind(&mut self) -> Result<(), Error> {
        check!(ffi::xq_seek(self.0, 0)).map(drop)
    }

    /// The file's size in bytes.
    #[cfg_attr(doc, corresponds(xq_size))]
    pub fn size(&self) -> Result<u64, Error> {
        check!(ffi::xq_size(self.0)).map(|n| n as u64)
    }
}

impl Drop for File {
    #[corresponds(xq_close)]
    fn drop(&mut self) {
        unsafe { ffi::xq_close(self.0) };
    }
}
