"""Function shapes of a binding crate, as a user writes them around a native library.

Each shape renders one item (a function, or an impl block of several methods) for index `i`.
`mark(native, indent)` gives the attribute line to put on each function:
`#[corresponds(native)]` in the annotated crate, nothing in the plain one; the random draws
never depend on it, so both crates hold the same functions. `room` is how many functions the
crate still needs (an impl block takes no more). A render returns (text, functions in it).
Every shape type-checks against PRELUDE; the randomness only picks names, doc lines, extra
attributes and small variations, from the generator's seeded `random.Random`."""

PRELUDE = """\
#![allow(dead_code, unused_variables, unused_mut, unused_labels, unused_imports)]
#![allow(clippy::all)]

pub mod ffi {
    #[repr(C)]
    pub struct XqHandle {
        _private: [u8; 0],
    }
    extern "C" {
        pub fn xq_len(h: *const XqHandle) -> usize;
        pub fn xq_read(h: *mut XqHandle, buf: *mut u8, len: usize) -> isize;
        pub fn xq_write(h: *mut XqHandle, buf: *const u8, len: usize) -> isize;
        pub fn xq_flags(h: *const XqHandle) -> u32;
        pub fn xq_seek(h: *mut XqHandle, offset: i64, whence: i32) -> i64;
    }
}

pub struct Handle {
    raw: *mut ffi::XqHandle,
}

#[derive(Debug, Clone, PartialEq)]
pub enum Error {
    Eof,
    Bad(u32),
    Io(i32),
}

pub trait Source {
    fn next_byte(&mut self) -> Option<u8>;
    fn position(&self) -> usize;
}

pub async fn settle(attempt: u32) -> u32 {
    attempt
}
"""

DOC_LINES = [
    "Returns the number of bytes the handle holds.",
    "Reads from the handle into `buf`.",
    "# Errors",
    "Fails with [`Error::Io`] when the native call reports a negative count.",
    "The handle must be open; see the native manual for the flags.",
    "```",
    "let n = 3;",
    "```",
    "# Safety",
    "`data` must point to `len` writable bytes.",
    "This call does not block.",
]

WORDS = ["open", "close", "read", "write", "seek", "flush", "stat", "lock", "poll", "sync",
         "query", "reset", "bind", "fetch", "scan", "parse", "emit", "load", "store", "map"]


def doc_comment(rng, indent=""):
    if rng.random() < 0.4:
        return ""
    lines = rng.sample(DOC_LINES, rng.randint(1, 4))
    return "".join(f"{indent}/// {line}\n" for line in lines)


def extra_attribute(rng, choices, indent=""):
    if rng.random() < 0.6:
        return ""
    return f"{indent}{rng.choice(choices)}\n"


def wrapper_head(rng, i, mark):
    return doc_comment(rng) + mark(f"xq_{rng.choice(WORDS)}_{i}") + extra_attribute(
        rng, ["#[inline]", "#[must_use]", "#[inline(always)]"])


def wrapper_len(rng, i, mark, room):
    return wrapper_head(rng, i, mark) + f"""pub fn len_{i}(h: &Handle) -> usize {{
    unsafe {{ ffi::xq_len(h.raw) }}
}}
""", 1


def wrapper_read(rng, i, mark, room):
    return wrapper_head(rng, i, mark) + f"""pub fn read_{i}(h: &mut Handle, buf: &mut [u8]) -> Result<usize, Error> {{
    let n = unsafe {{ ffi::xq_read(h.raw, buf.as_mut_ptr(), buf.len()) }};
    if n < 0 {{ Err(Error::Io(n as i32)) }} else {{ Ok(n as usize) }}
}}
""", 1


def generic_collect(rng, i, mark, room):
    head = doc_comment(rng) + mark(f"xq_collect_{i}") + extra_attribute(rng, ["#[must_use]"])
    return head + f"""pub fn collect_{i}<T, I>(items: I, limit: usize) -> Vec<T>
where
    I: IntoIterator<Item = T>,
    T: Clone + core::fmt::Debug,
{{
    items.into_iter().take(limit).collect()
}}
""", 1


def generic_lookup(rng, i, mark, room):
    head = doc_comment(rng) + mark(f"xq_lookup_{i}") + extra_attribute(rng, ["#[must_use]"])
    return head + f"""pub fn lookup_{i}<'a, K, V: ?Sized>(
    map: &'a std::collections::HashMap<K, Box<V>>,
    key: &K,
) -> Option<&'a V>
where
    K: std::hash::Hash + Eq,
{{
    map.get(key).map(|v| &**v)
}}
""", 1


def parser(rng, i, mark, room):
    limit = rng.randint(2, 64)
    return doc_comment(rng) + mark(f"xq_parse_{i}") + f"""pub fn parse_{i}<S: Source>(src: &mut S, out: &mut Vec<u32>) -> Result<usize, Error> {{
    let start = src.position();
    let Some(first) = src.next_byte() else {{
        return Err(Error::Eof);
    }};
    let mut value: u32 = match first {{
        b'0'..=b'9' => u32::from(first - b'0'),
        b'-' | b'+' => 0,
        other => return Err(Error::Bad(u32::from(other))),
    }};
    let mut count = 0usize;
    'outer: loop {{
        let Some(b) = src.next_byte() else {{ break 'outer }};
        match b {{
            b'0'..=b'9' => {{
                value = value.wrapping_mul(10).wrapping_add(u32::from(b - b'0'));
            }}
            b',' | b';' => {{
                out.push(value);
                value = 0;
                count += 1;
                if count >= {limit} {{
                    break 'outer;
                }}
            }}
            b' ' | b'\\t' => continue 'outer,
            b'#' => {{
                while let Some(c) = src.next_byte() {{
                    if c == b'\\n' {{
                        continue 'outer;
                    }}
                }}
                break;
            }}
            _ => return Err(Error::Bad(b as u32)),
        }}
    }}
    out.push(value);
    Ok(src.position() - start + count)
}}
""", 1


def closures(rng, i, mark, room):
    offset = rng.randint(1, 99)
    return doc_comment(rng) + mark(f"xq_transform_{i}") + f"""pub fn transform_{i}(values: &[i64], scale: i64) -> Vec<i64> {{
    let offset = {offset};
    let f = |x: &i64| -> i64 {{ x * scale + offset }};
    let mut out: Vec<i64> = values.iter().map(f).filter(|v| *v % 3 != 0).collect();
    out.sort_by(|a, b| b.cmp(a));
    out.retain(|&v| v > -1000);
    let total = out.iter().fold(0i64, |acc, v| acc.wrapping_add(*v));
    out.push(total);
    out
}}
""", 1


def async_fn(rng, i, mark, room):
    return doc_comment(rng) + mark(f"xq_fetch_{i}") + f"""pub async fn fetch_{i}(h: &Handle, retries: u32) -> Result<u32, Error> {{
    let mut attempt = 0;
    loop {{
        let flags = unsafe {{ ffi::xq_flags(h.raw) }};
        if flags & 1 == 0 {{
            return Ok(flags);
        }}
        attempt += 1;
        if attempt > retries {{
            return Err(Error::Bad(flags));
        }}
        settle(attempt).await;
    }}
}}
""", 1


def extern_c(rng, i, mark, room):
    key = rng.randint(1, 255)
    head = doc_comment(rng) + mark(f"xq_callback_{i}") + extra_attribute(rng, ["#[no_mangle]"])
    return head + f"""pub unsafe extern "C" fn callback_{i}(data: *mut u8, len: usize, user: *mut core::ffi::c_void) -> i32 {{
    if data.is_null() {{
        return -1;
    }}
    let slice = core::slice::from_raw_parts_mut(data, len);
    for b in slice.iter_mut() {{
        *b ^= {key};
    }}
    let _ = user;
    len as i32
}}
""", 1


METHODS = [
    """    pub fn new(h: Handle) -> Self {
        Self { h, pos: 0 }
    }
""",
    """    pub fn position(&self) -> usize {
        self.pos
    }
""",
    """    pub fn read(&mut self, buf: &mut [u8]) -> Result<usize, Error> {
        let n = unsafe { ffi::xq_read(self.h.raw, buf.as_mut_ptr(), buf.len()) };
        if n < 0 {
            return Err(Error::Io(n as i32));
        }
        self.pos += n as usize;
        Ok(n as usize)
    }
""",
    """    pub fn write_all(&mut self, mut data: &[u8]) -> Result<(), Error> {
        while !data.is_empty() {
            let n = unsafe { ffi::xq_write(self.h.raw, data.as_ptr(), data.len()) };
            if n <= 0 {
                return Err(Error::Io(n as i32));
            }
            data = &data[n as usize..];
        }
        Ok(())
    }
""",
    """    pub(crate) fn rewind(&mut self) -> Result<(), Error> {
        match unsafe { ffi::xq_seek(self.h.raw, 0, 0) } {
            0 => {
                self.pos = 0;
                Ok(())
            }
            e => Err(Error::Io(e as i32)),
        }
    }
""",
    """    pub fn flags(self: &Self) -> u32 {
        unsafe { ffi::xq_flags(self.h.raw) }
    }
""",
]

METHOD_NAMES = ["new", "position", "read", "write_all", "rewind", "flags"]


def impl_block(rng, i, mark, room):
    picks = sorted(rng.sample(range(len(METHODS)), min(room, rng.randint(2, 5))))
    body = "".join(
        doc_comment(rng, "    ") + mark(f"xq_reader{i}_{METHOD_NAMES[k]}", "    ") + METHODS[k]
        for k in picks)
    return f"""pub struct Reader{i} {{
    h: Handle,
    pos: usize,
}}

impl Reader{i} {{
{body}}}
""", len(picks)


# (name, weight, render); weights as in a typical binding crate: mostly thin wrappers.
SHAPES = [
    ("wrapper_len", 15, wrapper_len),
    ("wrapper_read", 15, wrapper_read),
    ("generic_collect", 6, generic_collect),
    ("generic_lookup", 6, generic_lookup),
    ("parser", 8, parser),
    ("closures", 10, closures),
    ("async", 10, async_fn),
    ("extern_c", 10, extern_c),
    ("impl_block", 8, impl_block),
]
