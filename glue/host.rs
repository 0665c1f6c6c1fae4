//! The host operations that the C++ engine asks for, served over the stable `proc_macro` API
//! as the table of C functions declared in `glue/glue_abi.h` (mirrored field for field
//! below). Streams and spans stay here, in stores of one call, and cross as `u32` handles.
//!
//! Every operation catches panics (of `proc_macro` or of the compiler behind it) and reports
//! them to the engine, which unwinds and hands the text back; nothing unwinds through C++.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::ffi::c_void;
use std::panic::{self, AssertUnwindSafe};

#[repr(C)]
#[derive(Clone, Copy)]
struct Text {
    data: *const u8,
    len: usize,
}

const GROUP: u8 = 0;
const PUNCT: u8 = 1;
const IDENT: u8 = 2;
const LITERAL: u8 = 3;

#[repr(C)]
#[derive(Clone, Copy)]
struct Tree {
    kind: u8,
    delimiter: u8,
    ch: u8,
    flag: u8,
    stream: u32,
    span: u32,
    span_open: u32,
    span_close: u32,
    text: Text,
}

type State = *mut c_void;

#[repr(C)]
struct HostTable {
    state: State,
    call_site: u32,
    mixed_site: u32,
    from_str: unsafe extern "C" fn(State, Text, *mut u32) -> u8,
    concat_trees: unsafe extern "C" fn(State, u32, *const Tree, usize, *mut u32) -> u8,
    concat_streams: unsafe extern "C" fn(State, u32, *const u32, usize, *mut u32) -> u8,
    into_trees: unsafe extern "C" fn(State, u32, *mut *const Tree, *mut usize) -> u8,
    clone: unsafe extern "C" fn(State, u32, *mut u32) -> u8,
    is_empty: unsafe extern "C" fn(State, u32, *mut u8) -> u8,
    to_string: unsafe extern "C" fn(State, u32, *mut Text) -> u8,
    drop: unsafe extern "C" fn(State, u32),
    string_literal: unsafe extern "C" fn(State, Text, *mut Text) -> u8,
    literal_from_str: unsafe extern "C" fn(State, Text, *mut u8, *mut Text) -> u8,
    normalize_ident: unsafe extern "C" fn(State, Text, *mut u8, *mut Text) -> u8,
    resolved_at: unsafe extern "C" fn(State, u32, u32, *mut u32) -> u8,
    failure: unsafe extern "C" fn(State, *mut Text) -> u8,
}

#[repr(C)]
struct ExpandResult {
    failed: u8,
    has_text: u8,
    stream: u32,
    text: Text,
}

// The layout that glue/glue_abi.h asserts too, on 64- and on 32-bit targets: a field that
// changes on one side only stops that side's build. Sizes and alignments are checked here
// at compile time; field offsets, which no const API of the oldest supported release can
// compute, by the `layout` test below. The two items are read only by the assertions, which
// the dead-code lint of older releases (1.85 among them) does not count as a use.
#[allow(dead_code)]
const WORD: usize = std::mem::size_of::<usize>();

#[allow(dead_code)]
const fn per_width(on_64_bit: usize, on_32_bit: usize) -> usize {
    if WORD == 8 {
        on_64_bit
    } else {
        on_32_bit
    }
}

const _: () = assert!(WORD == 8 || WORD == 4);
const _: () = assert!(std::mem::size_of::<*const u8>() == WORD);
const _: () = assert!(std::mem::size_of::<Text>() == per_width(16, 8));
const _: () = assert!(std::mem::align_of::<Text>() == WORD);
const _: () = assert!(std::mem::size_of::<Tree>() == per_width(40, 28));
const _: () = assert!(std::mem::align_of::<Tree>() == WORD);
const _: () = assert!(std::mem::size_of::<HostTable>() == per_width(120, 64));
const _: () = assert!(std::mem::align_of::<HostTable>() == WORD);
const _: () = assert!(std::mem::size_of::<ExpandResult>() == per_width(24, 16));
const _: () = assert!(std::mem::align_of::<ExpandResult>() == WORD);

extern "C" {
    fn quarvex_glue_expand(host: *const HostTable, args: u32, item: u32) -> ExpandResult;
    fn quarvex_glue_release_result(result: *mut ExpandResult);
}

/// Expands one use of the attribute through the engine; an engine failure becomes this
/// macro's panic with the engine's text.
pub fn expand(args: TokenStream, item: TokenStream) -> TokenStream {
    let mut store = Store::default();
    let call_site = store.add_span(Span::call_site());
    let mixed_site = store.add_span(Span::mixed_site());
    let args = store.add_stream(Stream::Plain(args));
    let item = store.add_stream(Stream::Plain(item));
    let table = HostTable {
        state: &mut store as *mut Store as State,
        call_site,
        mixed_site,
        from_str,
        concat_trees,
        concat_streams,
        into_trees,
        clone,
        is_empty,
        to_string,
        drop,
        string_literal,
        literal_from_str,
        normalize_ident,
        resolved_at,
        failure,
    };
    // SAFETY: the table and the store outlive the call, and the engine calls back only on
    // this thread, during the call.
    let mut result = unsafe { quarvex_glue_expand(&table, args, item) };
    if result.failed != 0 {
        let text = if result.has_text != 0 {
            // SAFETY: the engine's text stays valid until it is released.
            Some(unsafe { text_str(result.text) }.unwrap_or("").to_owned())
        } else {
            None
        };
        // SAFETY: released once, as the engine asks.
        unsafe { quarvex_glue_release_result(&mut result) };
        match text {
            Some(text) => panic!("{}", text),
            None => panic::resume_unwind(Box::new(())),
        }
    }
    match store.take(result.stream) {
        Ok(stream) => stream.into_stream(),
        Err(error) => panic!("{}", error),
    }
}

/// A stream of the store: a plain stream, or a group's stream kept with its group, so that a
/// group that goes back unchanged is sent back as itself (all three spans, no round trip).
enum Stream {
    Plain(TokenStream),
    OfGroup { group: Group, spans: [u32; 3] },
}

impl Stream {
    fn into_stream(self) -> TokenStream {
        match self {
            Stream::Plain(stream) => stream,
            Stream::OfGroup { group, .. } => group.stream(),
        }
    }
}

// The per-tree paths below run for every token of every function, and the package is built
// at Cargo's opt-level 0 with debug assertions: each generic std call there is a real call
// with its checks. So they index and compare rather than chain combinators, reserve room once
// per operation, and print idents and literals with `format!`, whose work happens in the
// standard library's own optimised code.

#[derive(Default)]
struct Store {
    streams: Vec<Option<Stream>>,
    spans: Vec<Span>,
    /// The answer of the last `into_trees`, and the texts its trees point into (a `String`'s
    /// bytes stay where they are when the `String` moves into the vector).
    trees: Vec<Tree>,
    texts: Vec<String>,
    /// The text that the last operation handed out.
    text: String,
    /// The literals that the engine had made, by their text: sent back, they are cloned
    /// rather than parsed again (a round trip each). Few per call, so a list, newest last.
    literals: Vec<(String, Literal)>,
    /// The literals of the input as they were read, by handle: one sent back goes back as
    /// itself, also when its text is one the compiler's lexer flagged, which nothing parses.
    read_literals: Vec<Literal>,
    failure: Option<String>,
}

/// How many made literals are kept for sending back; past it they are parsed again, which
/// gives the same literal, so that the list stays short enough to search.
const KEPT_LITERALS: usize = 32;

type Outcome = Result<(), String>;

impl Store {
    fn add_stream(&mut self, stream: Stream) -> u32 {
        self.streams.push(Some(stream));
        self.streams.len() as u32
    }

    fn add_span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        self.spans.len() as u32
    }

    fn span(&self, handle: u32) -> Result<Span, String> {
        let index = (handle as usize).wrapping_sub(1);
        if index < self.spans.len() {
            Ok(self.spans[index])
        } else {
            Err(format!("unknown span handle {}", handle))
        }
    }

    /// Takes a stream out of the store; handle 0 is the empty stream.
    fn take(&mut self, handle: u32) -> Result<Stream, String> {
        if handle == 0 {
            return Ok(Stream::Plain(TokenStream::new()));
        }
        let index = handle as usize - 1;
        if index >= self.streams.len() {
            return Err(format!("unknown stream handle {}", handle));
        }
        match self.streams[index].take() {
            Some(stream) => Ok(stream),
            None => Err(format!("stream handle {} used after it was consumed", handle)),
        }
    }

    fn get(&self, handle: u32) -> Result<&Stream, String> {
        let index = (handle as usize).wrapping_sub(1);
        if index >= self.streams.len() {
            return Err(format!("unknown stream handle {}", handle));
        }
        match &self.streams[index] {
            Some(stream) => Ok(stream),
            None => Err(format!("stream handle {} used after it was consumed", handle)),
        }
    }

    fn tree_from(&mut self, tree: &Tree) -> Result<TokenTree, String> {
        let span = self.span(tree.span)?;
        match tree.kind {
            GROUP => {
                let delimiter = delimiter_from(tree.delimiter)?;
                let stream = self.take(tree.stream)?;
                if let Stream::OfGroup { group, spans } = &stream {
                    if spans[0] == tree.span_open
                        && spans[1] == tree.span_close
                        && spans[2] == tree.span
                        && group.delimiter() == delimiter
                    {
                        if let Stream::OfGroup { group, .. } = stream {
                            return Ok(TokenTree::Group(group));
                        }
                    }
                }
                let mut group = Group::new(delimiter, stream.into_stream());
                group.set_span(span);
                Ok(TokenTree::Group(group))
            }
            PUNCT => {
                let spacing = if tree.flag != 0 { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(char::from(tree.ch), spacing);
                punct.set_span(span);
                Ok(TokenTree::Punct(punct))
            }
            IDENT => {
                // SAFETY: the engine's texts live through the operation.
                let name = unsafe { text_str(tree.text) }?;
                Ok(TokenTree::Ident(if tree.flag != 0 {
                    Ident::new_raw(name, span)
                } else {
                    Ident::new(name, span)
                }))
            }
            LITERAL => {
                let mut literal = if tree.stream != 0 {
                    self.read_literal(tree.stream)?
                } else {
                    // SAFETY: as above.
                    let text = unsafe { text_str(tree.text) }?;
                    match self.made_literal(text) {
                        Some(made) => made,
                        None => match text.parse::<Literal>() {
                            Ok(parsed) => parsed,
                            Err(_) => return Err(format!("invalid literal: {}", text)),
                        },
                    }
                };
                literal.set_span(span);
                Ok(TokenTree::Literal(literal))
            }
            kind => Err(format!("unknown token tree kind {}", kind)),
        }
    }

    /// A copy of a literal of the input, by its handle.
    fn read_literal(&self, handle: u32) -> Result<Literal, String> {
        let index = (handle as usize).wrapping_sub(1);
        if index < self.read_literals.len() {
            Ok(self.read_literals[index].clone())
        } else {
            Err(format!("unknown literal handle {}", handle))
        }
    }

    /// A copy of the literal that the engine had made with this text, if it is kept.
    fn made_literal(&self, text: &str) -> Option<Literal> {
        let mut index = self.literals.len();
        while index > 0 {
            index -= 1;
            let (printed, literal) = &self.literals[index];
            if printed.len() == text.len() && printed.as_str() == text {
                return Some(literal.clone());
            }
        }
        None
    }

    /// Describes the trees of a stream for the engine, in `self.trees`.
    fn describe_all(&mut self, stream: TokenStream) {
        self.trees.clear();
        self.texts.clear();
        let mut trees = stream.into_iter();
        let count = trees.size_hint().0;
        self.trees.reserve(count);
        self.spans.reserve(count);
        while let Some(tree) = trees.next() {
            let described = self.describe(tree);
            self.trees.push(described);
        }
    }

    /// Describes a tree for the engine; an ident's or a literal's text stays in `self.texts`.
    fn describe(&mut self, tree: TokenTree) -> Tree {
        let mut out = Tree {
            kind: GROUP,
            delimiter: 0,
            ch: 0,
            flag: 0,
            stream: 0,
            span: 0,
            span_open: 0,
            span_close: 0,
            text: Text { data: std::ptr::null(), len: 0 },
        };
        match tree {
            TokenTree::Group(group) => {
                out.delimiter = match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                };
                out.span_open = self.add_span(group.span_open());
                out.span_close = self.add_span(group.span_close());
                out.span = self.add_span(group.span());
                let spans = [out.span_open, out.span_close, out.span];
                out.stream = self.add_stream(Stream::OfGroup { group, spans });
            }
            TokenTree::Punct(punct) => {
                out.kind = PUNCT;
                out.ch = punct.as_char() as u8;
                out.flag = (punct.spacing() == Spacing::Joint) as u8;
                out.span = self.add_span(punct.span());
            }
            TokenTree::Ident(ident) => {
                out.kind = IDENT;
                out.span = self.add_span(ident.span());
                let name = format!("{}", ident);
                let bytes = name.as_bytes();
                let raw = bytes.len() > 2 && bytes[0] == b'r' && bytes[1] == b'#';
                out.flag = raw as u8;
                let skip = if raw { 2 } else { 0 };
                out.text = Text { data: name.as_ptr().wrapping_add(skip), len: name.len() - skip };
                self.texts.push(name);
            }
            TokenTree::Literal(literal) => {
                out.kind = LITERAL;
                out.span = self.add_span(literal.span());
                let text = format!("{}", literal);
                out.text = Text { data: text.as_ptr(), len: text.len() };
                self.texts.push(text);
                self.read_literals.push(literal);
                out.stream = self.read_literals.len() as u32;
            }
        }
        out
    }

    /// Keeps `text` for the engine until the next operation.
    fn hand_out(&mut self, text: String) -> Text {
        self.text = text;
        Text { data: self.text.as_ptr(), len: self.text.len() }
    }

    /// Hands out a literal's printed text and keeps the literal under it, so that it goes
    /// back as it is when the engine sends that text again.
    fn hand_out_literal(&mut self, literal: Literal) -> Text {
        let printed = format!("{}", literal);
        let text = Text { data: printed.as_ptr(), len: printed.len() };
        if self.literals.len() < KEPT_LITERALS {
            self.literals.push((printed, literal));
        } else {
            self.text = printed;
        }
        text
    }
}

fn delimiter_from(tag: u8) -> Result<Delimiter, String> {
    Ok(match tag {
        0 => Delimiter::Parenthesis,
        1 => Delimiter::Brace,
        2 => Delimiter::Bracket,
        3 => Delimiter::None,
        _ => return Err(format!("unknown delimiter {}", tag)),
    })
}

/// # Safety
/// `text` must point at `len` readable bytes (or have `len` 0).
unsafe fn text_str<'a>(text: Text) -> Result<&'a str, String> {
    if text.len == 0 {
        return Ok("");
    }
    std::str::from_utf8(std::slice::from_raw_parts(text.data, text.len))
        .map_err(|_| "a text from the engine is not UTF-8".to_owned())
}

fn panic_text(payload: &(dyn std::any::Any + Send)) -> Option<String> {
    if let Some(text) = payload.downcast_ref::<&str>() {
        Some((*text).to_owned())
    } else {
        payload.downcast_ref::<String>().cloned()
    }
}

/// Runs one operation on the store: 0 when it succeeded, 1 with the failure kept for the
/// engine's `failure` call when it returned an error or panicked.
fn serve(state: State, operation: impl FnOnce(&mut Store) -> Outcome) -> u8 {
    let store = state as *mut Store;
    // SAFETY: `state` is the store of the call in progress (see `expand`), used by one
    // operation at a time.
    let outcome = panic::catch_unwind(AssertUnwindSafe(|| operation(unsafe { &mut *store })));
    let failure = match outcome {
        Ok(Ok(())) => return 0,
        Ok(Err(text)) => Some(text),
        Err(payload) => panic_text(&*payload),
    };
    // SAFETY: as above; the operation is over.
    unsafe { (*store).failure = failure };
    1
}

unsafe extern "C" fn from_str(state: State, source: Text, stream: *mut u32) -> u8 {
    serve(state, |store| {
        let source = text_str(source)?;
        let parsed: TokenStream = source.parse().map_err(|error| format!("{}", error))?;
        *stream = store.add_stream(Stream::Plain(parsed));
        Ok(())
    })
}

unsafe extern "C" fn concat_trees(
    state: State,
    base: u32,
    trees: *const Tree,
    len: usize,
    stream: *mut u32,
) -> u8 {
    serve(state, |store| {
        let mut out = store.take(base)?.into_stream();
        let mut built = Vec::with_capacity(len);
        let mut index = 0;
        while index < len {
            // SAFETY: the engine passes `len` trees at `trees`, valid through the operation.
            built.push(store.tree_from(&*trees.wrapping_add(index))?);
            index += 1;
        }
        out.extend(built);
        *stream = store.add_stream(Stream::Plain(out));
        Ok(())
    })
}

unsafe extern "C" fn concat_streams(
    state: State,
    base: u32,
    streams: *const u32,
    len: usize,
    stream: *mut u32,
) -> u8 {
    serve(state, |store| {
        let mut out = store.take(base)?.into_stream();
        let mut parts = Vec::with_capacity(len);
        let mut index = 0;
        while index < len {
            // SAFETY: the engine passes `len` handles at `streams`, valid through the operation.
            parts.push(store.take(*streams.wrapping_add(index))?.into_stream());
            index += 1;
        }
        out.extend(parts);
        *stream = store.add_stream(Stream::Plain(out));
        Ok(())
    })
}

unsafe extern "C" fn into_trees(
    state: State,
    stream: u32,
    trees: *mut *const Tree,
    len: *mut usize,
) -> u8 {
    serve(state, |store| {
        let source = store.take(stream)?.into_stream();
        store.describe_all(source);
        *trees = store.trees.as_ptr();
        *len = store.trees.len();
        Ok(())
    })
}

unsafe extern "C" fn clone(state: State, stream: u32, copy: *mut u32) -> u8 {
    serve(state, |store| {
        let cloned = match store.get(stream)? {
            Stream::Plain(stream) => Stream::Plain(stream.clone()),
            Stream::OfGroup { group, spans } => Stream::OfGroup { group: group.clone(), spans: *spans },
        };
        *copy = store.add_stream(cloned);
        Ok(())
    })
}

unsafe extern "C" fn is_empty(state: State, stream: u32, empty: *mut u8) -> u8 {
    serve(state, |store| {
        *empty = match store.get(stream)? {
            Stream::Plain(stream) => stream.is_empty(),
            Stream::OfGroup { group, .. } => group.stream().is_empty(),
        } as u8;
        Ok(())
    })
}

unsafe extern "C" fn to_string(state: State, stream: u32, text: *mut Text) -> u8 {
    serve(state, |store| {
        let printed = match store.get(stream)? {
            Stream::Plain(stream) => format!("{}", stream),
            Stream::OfGroup { group, .. } => format!("{}", group.stream()),
        };
        *text = store.hand_out(printed);
        Ok(())
    })
}

unsafe extern "C" fn drop(state: State, stream: u32) {
    serve(state, |store| store.take(stream).map(|_| ()));
}

unsafe extern "C" fn string_literal(state: State, value: Text, text: *mut Text) -> u8 {
    serve(state, |store| {
        *text = store.hand_out_literal(Literal::string(text_str(value)?));
        Ok(())
    })
}

unsafe extern "C" fn literal_from_str(
    state: State,
    source: Text,
    valid: *mut u8,
    text: *mut Text,
) -> u8 {
    serve(state, |store| {
        let source = text_str(source)?;
        *valid = 0;
        if let Ok(literal) = source.parse::<Literal>() {
            *valid = 1;
            *text = store.hand_out_literal(literal);
        }
        Ok(())
    })
}

unsafe extern "C" fn normalize_ident(
    state: State,
    source: Text,
    valid: *mut u8,
    text: *mut Text,
) -> u8 {
    serve(state, |store| {
        let source = text_str(source)?;
        // `Ident::new` checks and normalises the text; an invalid one panics.
        let checked = panic::catch_unwind(|| Ident::new(source, Span::call_site()).to_string());
        *valid = checked.is_ok() as u8;
        if let Ok(normalized) = checked {
            *text = store.hand_out(normalized);
        }
        Ok(())
    })
}

unsafe extern "C" fn resolved_at(state: State, span: u32, other: u32, resolved: *mut u32) -> u8 {
    serve(state, |store| {
        let located = store.span(span)?;
        let moved = located.resolved_at(store.span(other)?);
        // rust-analyzer's token-id span mode answers every `resolved_at` with the call site,
        // which would move each error onto the attribute; that mode has no hygiene to give, so
        // the location is kept there. On rustc the result keeps the location (and differs from
        // the call site in its context), so this never applies.
        let call_site = format!("{:?}", Span::call_site());
        let collapsed = format!("{:?}", moved) == call_site && format!("{:?}", located) != call_site;
        *resolved = store.add_span(if collapsed { located } else { moved });
        Ok(())
    })
}

unsafe extern "C" fn failure(state: State, text: *mut Text) -> u8 {
    // SAFETY: as in `serve`.
    let store = &mut *(state as *mut Store);
    match store.failure.take() {
        Some(failure) => {
            *text = store.hand_out(failure);
            1
        }
        None => 0,
    }
}

#[cfg(test)]
mod layout {
    use super::*;
    use std::mem::MaybeUninit;

    /// The offset of a field, without creating a reference to the uninitialised value.
    macro_rules! offset {
        ($type:ty, $field:ident) => {{
            let value = MaybeUninit::<$type>::uninit();
            let base = value.as_ptr();
            // SAFETY: only the field's address is taken; nothing is read.
            let field = unsafe { std::ptr::addr_of!((*base).$field) };
            field as *const u8 as usize - base as *const u8 as usize
        }};
    }

    #[test]
    fn fields_sit_where_the_engine_reads_them() {
        assert_eq!(offset!(Text, data), 0);
        assert_eq!(offset!(Text, len), WORD);

        assert_eq!(offset!(Tree, kind), 0);
        assert_eq!(offset!(Tree, delimiter), 1);
        assert_eq!(offset!(Tree, ch), 2);
        assert_eq!(offset!(Tree, flag), 3);
        assert_eq!(offset!(Tree, stream), 4);
        assert_eq!(offset!(Tree, span), 8);
        assert_eq!(offset!(Tree, span_open), 12);
        assert_eq!(offset!(Tree, span_close), 16);
        assert_eq!(offset!(Tree, text), per_width(24, 20));

        assert_eq!(offset!(HostTable, state), 0);
        assert_eq!(offset!(HostTable, call_site), WORD);
        assert_eq!(offset!(HostTable, mixed_site), WORD + 4);
        let functions = [
            offset!(HostTable, from_str),
            offset!(HostTable, concat_trees),
            offset!(HostTable, concat_streams),
            offset!(HostTable, into_trees),
            offset!(HostTable, clone),
            offset!(HostTable, is_empty),
            offset!(HostTable, to_string),
            offset!(HostTable, drop),
            offset!(HostTable, string_literal),
            offset!(HostTable, literal_from_str),
            offset!(HostTable, normalize_ident),
            offset!(HostTable, resolved_at),
            offset!(HostTable, failure),
        ];
        for (index, offset) in functions.iter().enumerate() {
            assert_eq!(*offset, per_width(16, 12) + index * WORD, "function {}", index);
        }

        assert_eq!(offset!(ExpandResult, failed), 0);
        assert_eq!(offset!(ExpandResult, has_text), 1);
        assert_eq!(offset!(ExpandResult, stream), 4);
        assert_eq!(offset!(ExpandResult, text), 8);
    }
}
