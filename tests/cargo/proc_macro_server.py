#!/usr/bin/env python3
"""rust-analyzer's way of expanding the attribute: the toolchain's own proc-macro server
(`libexec/rust-analyzer-proc-macro-srv`) driven with its JSON protocol on a proc-macro library.

    proc_macro_server.py --library LIB --rustc RUSTC [--server SRV] [--ld-path DIR]... [--work DIR]
    proc_macro_server.py --skip REASON

Checks, in both span modes (`Id` and `RustAnalyzer`): the version check answers, the library
lists `corresponds` as an attribute, a function expands to the same tokens as rustc expands it,
and every mistake of MISTAKES comes back as `::core::compile_error!` tokens at the offending
token's span, and
every literal of LITERALS (valid, or one the compiler's lexer flags) in a function comes back as
it went, the function expanded (no panic). The server is by default the one of RUSTC's toolchain. Exit status 77 means
skipped (ctest's SKIP_RETURN_CODE). Importable: `check_server(...)` raises outcome.Failure."""

import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "drivers"))
from outcome import Failure, Skip, exit_status  # noqa: E402

ITEM = 'pub extern "C" fn open(fd: i32, name: &str) -> Option<u8> { let _ = (fd, name, 1.5f32); None }'
ARGUMENT = "xq_open"

# Argument, item, message, and where the error belongs: the first token of that text in the
# argument or in the item, or None for the call site (an empty argument has no token to blame).
# The token-id mode answers `resolved_at` with the call site, so there an error that is
# placed by the macro's hygiene lands on the attribute unless the library keeps its location.
MISTAKES = [
    ("a, b", ITEM, "unexpected token", ("argument", ",")),
    ('"x"', ITEM, "expected identifier", ("argument", '"x"')),
    ("fn", ITEM, "expected identifier, found keyword `fn`", ("argument", "fn")),
    ("", ITEM, "unexpected end of input, expected identifier", None),
    ("stat", "struct Stat;", "expected `fn`", ("item", "struct")),
    ("close", "fn f(fd: i32);", "expected curly braces", ("item", ";")),
]

# Literals as rust-analyzer hands them over: text, kind, symbol and suffix as its lexer splits
# them (a number keeps a bad exponent or digit in its symbol; quotes are not checked inside).
LITERALS = (
    ("1", 3, "1", None), ("1.5f32", 4, "1.5", "f32"), ("'a'", 2, "a", None),
    ('"s"', 5, "s", None), ('r#"raw"#', 6 | 1 << 8, "raw", None), ('b"b"', 7, "b", None),
    ("2.5e", 4, "2.5e", None), ("1e", 4, "1e", None), ("0b102", 3, "0b102", None),
    ("0x", 3, "0x", None), ("1u7", 3, "1", "u7"), ("1.0e5x", 4, "1.0e5", "x"),
    ("'ab'", 2, "ab", None), ("b'ab'", 1, "ab", None), ('"\\q"', 5, "\\q", None),
    ("'\\u{110000}'", 2, "\\u{110000}", None),
    # A text that its lexer makes no literal of.
    ("2.5e", 0, "2.5e", None),
)
LITERAL_ITEM = "pub fn open() { let _ = LITERAL; }"

# Delimiter kinds of the flat tree (0 is the invisible group).
DELIMITERS = {"(": 1, "{": 2, "[": 3}
CLOSING = {"(": ")", "{": "}", "[": "]"}
LITERAL_KINDS = {"byte": 1, "char": 2, "int": 3, "float": 4, "str": 5}

TOKEN = re.compile(r'\s*(?:(?P<str>"(?:[^"\\]|\\.)*")|(?P<num>\d[\w.]*)'
                   r"|(?P<ident>[A-Za-z_]\w*)|(?P<punct>[^\w\s]))")


class Tok:
    """A token of the small test items: group, ident, punct or literal, with its source range."""

    def __init__(self, kind, text, start, end, children=None, joint=False):
        self.kind, self.text, self.start, self.end = kind, text, start, end
        self.children = children or []
        self.joint = joint
        self.close_start = end - 1

    def __repr__(self):
        if self.kind == "group":
            return f"{self.text}{self.children!r}"
        return f"{self.kind}:{self.text}"


def lex(source):
    """Tokens of `source` (strings, numbers, identifiers, punctuation and the three groups)."""
    stack = [[]]
    opened = []
    at = 0
    while at < len(source):
        m = TOKEN.match(source, at)
        if not m or m.end() == at:
            break
        start, end = m.start(m.lastgroup), m.end()
        text = m.group(m.lastgroup)
        at = end
        if m.lastgroup == "punct" and text in CLOSING:
            opened.append((text, start))
            stack.append([])
        elif m.lastgroup == "punct" and text in CLOSING.values():
            delim, open_at = opened.pop()
            children = stack.pop()
            group = Tok("group", delim, open_at, end, children)
            stack[-1].append(group)
        elif m.lastgroup == "punct":
            joint = end < len(source) and not source[end].isspace() and \
                TOKEN.match(source, end) is not None and TOKEN.match(source, end).lastgroup == "punct" \
                and source[end] not in "([{)]}"
            stack[-1].append(Tok("punct", text, start, end, joint=joint))
        elif m.lastgroup == "str":
            stack[-1].append(Tok("str", text[1:-1], start, end))
        elif m.lastgroup == "num":
            kind = "float" if "." in text else "int"
            stack[-1].append(Tok(kind, text, start, end))
        else:
            stack[-1].append(Tok("ident", text, start, end))
    return stack[0]


def flat_tokens(tokens):
    """(kind, text) of every token, groups as their delimiters: what two expansions compare by."""
    out = []
    for t in tokens:
        if t.kind == "group":
            out.append(("open", t.text))
            out.extend(flat_tokens(t.children))
            out.append(("close", CLOSING.get(t.text, "")))
        else:
            out.append((t.kind, t.text))
    return out


class Spans:
    """Spans of one request: token ids (`Id` mode) or rows of a span table (`RustAnalyzer`)."""

    def __init__(self, mode):
        self.mode = mode
        self.rows = []
        self.index = {}  # the server keeps a span table as a set: equal rows are one

    def of(self, start, end):
        if self.mode == "Id":
            self.rows.append((start, end))
            return len(self.rows) - 1
        # file id, AST id, start, end, syntax context
        row = (0, 0, start, end, 0)
        if row not in self.index:
            self.index[row] = len(self.rows)
            self.rows.append(row)
        return self.index[row]

    def table(self):
        return [] if self.mode == "Id" else [v for row in self.rows for v in row]


def write_tree(tokens, spans, whole):
    tree = {k: [] for k in ("subtree", "literal", "punct", "ident", "token_tree")}
    text, interned = [], {}

    def intern(s):
        if s not in interned:
            interned[s] = len(text)
            text.append(s)
        return interned[s]

    queue = collections.deque()

    def enqueue(delimiter, children, open_span, close_span):
        index = len(tree["subtree"]) // 5
        tree["subtree"] += [open_span, close_span, delimiter, 0, 0]
        queue.append((index, children))
        return index

    enqueue(0, tokens, whole, whole)
    while queue:
        index, children = queue.popleft()
        first = len(tree["token_tree"])
        tree["token_tree"] += [0] * len(children)
        for i, t in enumerate(children):
            if t.kind == "group":
                open_span = spans.of(t.start, t.start + 1)
                close_span = spans.of(t.end - 1, t.end)
                entry = enqueue(DELIMITERS[t.text], t.children, open_span, close_span) << 2
            elif t.kind == "punct":
                entry = (len(tree["punct"]) // 3) << 2 | 2
                tree["punct"] += [spans.of(t.start, t.end), ord(t.text), int(t.joint)]
            elif t.kind == "ident":
                entry = (len(tree["ident"]) // 3) << 2 | 3
                tree["ident"] += [spans.of(t.start, t.end), intern(t.text), 0]
            elif t.kind == "literal":
                kind, symbol, suffix = t.children
                entry = (len(tree["literal"]) // 4) << 2 | 1
                tree["literal"] += [spans.of(t.start, t.end), intern(symbol), kind,
                                    0xFFFFFFFF if suffix is None else intern(suffix)]
            else:
                entry = (len(tree["literal"]) // 4) << 2 | 1
                tree["literal"] += [spans.of(t.start, t.end), intern(t.text),
                                    LITERAL_KINDS[t.kind], 0xFFFFFFFF]
            tree["token_tree"][first + i] = entry
        tree["subtree"][index * 5 + 3] = first
        tree["subtree"][index * 5 + 4] = len(tree["token_tree"])
    tree["text"] = text
    return tree


def read_tree(tree):
    """The tokens of an answer as (kind, text, span) rows, groups as open/close rows."""
    kinds = {v: k for k, v in LITERAL_KINDS.items()}
    closing = {1: ")", 2: "}", 3: "]", 0: ""}
    opening = {1: "(", 2: "{", 3: "[", 0: ""}
    out = []

    def walk(index):
        open_span, close_span, delimiter, first, end = tree["subtree"][index * 5:index * 5 + 5]
        for entry in tree["token_tree"][first:end]:
            row, tag = entry >> 2, entry & 3
            if tag == 0:
                d = tree["subtree"][row * 5 + 2]
                out.append(("open", opening[d], tree["subtree"][row * 5]))
                walk(row)
                out.append(("close", closing[d], tree["subtree"][row * 5 + 1]))
            elif tag == 1:
                span, text, kind, _suffix = tree["literal"][row * 4:row * 4 + 4]
                out.append((kinds.get(kind & 0xFF, f"lit{kind}"), tree["text"][text], span))
            elif tag == 2:
                span, ch, _joint = tree["punct"][row * 3:row * 3 + 3]
                out.append(("punct", chr(ch), span))
            else:
                span, text, raw = tree["ident"][row * 3:row * 3 + 3]
                out.append(("ident", ("r#" if raw else "") + tree["text"][text], span))

    walk(0)
    return out


class Server:
    def __init__(self, server, ld_path):
        env = dict(os.environ)
        env["RUST_ANALYZER_INTERNALS_DO_NOT_USE"] = "1"
        if ld_path:
            env["LD_LIBRARY_PATH"] = os.pathsep.join(ld_path + [env.get("LD_LIBRARY_PATH", "")])
        self.process = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env)

    def ask(self, request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            self.process.kill()
            raise Failure(f"the server ended without answering {list(request)[0]}:\n"
                          f"{self.process.stderr.read()[-3000:]}")
        return json.loads(line)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def literal_rows(tree):
    """(kind, symbol, suffix) of every literal of an answer's tree."""
    rows = tree["literal"]
    text = tree["text"]
    return [(rows[i + 2], text[rows[i + 1]], None if rows[i + 3] == 0xFFFFFFFF else text[rows[i + 3]])
            for i in range(0, len(rows), 4)]


def literal_item(literal):
    """LITERAL_ITEM's tokens with `literal` (a row of LITERALS) in place of LITERAL."""
    text, kind, symbol, suffix = literal
    before, after = LITERAL_ITEM.split("LITERAL")
    tokens = lex(before + "0" + after)
    source = before + text + after
    shift = len(text) - 1

    def place(ts):
        for t in ts:
            if t.start > len(before):
                t.start += shift
            if t.end > len(before):
                t.end += shift
                t.close_start += shift
            place(t.children if t.kind == "group" else [])

    place(tokens)
    body = tokens[-1].children  # `{ let _ = 0 ; }`
    body[3] = Tok("literal", text, len(before), len(before) + len(text), [kind, symbol, suffix])
    return tokens, source


class Expansion:
    """The answer to one request: its tokens as (kind, text, span) rows and `where`, the
    source range of such a span; and where the request's argument and call site lie."""

    def __init__(self, rows, where, argument_at, call_site, literals):
        self.rows, self.where = rows, where
        self.literals = literals  # (kind, symbol, suffix) of every literal
        self.argument_at = argument_at  # where the argument's text starts
        self.call_site = call_site      # the call site's range


def expand(server, library, mode, argument, item=ITEM):
    """`item`: a text, or its tokens with the text they stand for."""
    spans = Spans(mode)
    item_tokens, item_text = (lex(item), item) if isinstance(item, str) else item
    body = write_tree(item_tokens, spans, spans.of(0, len(item_text)))
    attr_tokens = lex(argument)
    # The argument lives in a source of its own: offsets past the item's.
    offset = len(item_text) + 100
    for t in attr_tokens:
        t.start += offset
        t.end += offset
    attributes = write_tree(attr_tokens, spans, spans.of(offset, offset + len(argument)))
    call_site = spans.of(offset - 20, offset - 1)
    request = {"ExpandMacro": {
        "lib": library, "env": [], "current_dir": os.getcwd(),
        "macro_body": body, "macro_name": "corresponds", "attributes": attributes,
        "has_global_spans": {"def_site": call_site, "call_site": call_site,
                             "mixed_site": call_site},
        "span_data_table": spans.table()}}
    answer = server.ask(request)
    if mode == "Id":
        result = answer.get("ExpandMacro", {}).get("Ok")
        table = None
    else:
        extended = answer.get("ExpandMacroExtended", {}).get("Ok")
        result = extended and extended["tree"]
        table = extended and extended["span_data_table"]
    if result is None:
        raise Failure(f"{mode} mode: expanding gave {json.dumps(answer)[:2000]}")
    rows = read_tree(result)

    def where(span):
        """The source range of an answer's span."""
        if table is None:
            return spans.rows[span] if span < len(spans.rows) else None
        row = table[span * 5:span * 5 + 5]
        return (row[2], row[3])

    return Expansion(rows, where, offset, (offset - 20, offset - 1), literal_rows(result))


def check_literals(server, library, mode):
    """Every literal of LITERALS comes back as it went, in an expanded function."""
    problems = []
    for literal in LITERALS:
        try:
            expansion = expand(server, library, mode, ARGUMENT, literal_item(literal))
            rows, literals = expansion.rows, expansion.literals
        except Failure as e:
            problems.append(f"{literal[0]} (kind {literal[1]}): {e}")
            continue
        names = [t for k, t, _ in rows if k == "ident"]
        if "open" not in names or "compile_error" in names:
            problems.append(f"{literal[0]} (kind {literal[1]}): the function came back as {rows}")
        elif tuple(literal[1:]) not in literals:
            problems.append(f"{literal[0]} (kind {literal[1]}): literals came back as {literals}")
    if problems:
        raise Failure(f"{mode} mode: " + "\n".join(problems))


def rustc_expansion(rustc, library, work):
    """rustc's expansion of ITEM with the same library, as (kind, text) rows."""
    source = os.path.join(work, "server_case.rs")
    with open(source, "w") as f:
        f.write(f"use quarvex_macros::corresponds;\n#[corresponds({ARGUMENT})]\n{ITEM}\n")
    env = dict(os.environ, RUSTC_BOOTSTRAP="1")
    result = subprocess.run(
        [rustc, "--edition", "2021", "--crate-type", "lib", "-Zunpretty=expanded",
         "--extern", f"quarvex_macros={library}", source],
        capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise Failure(f"rustc could not expand the case:\n{result.stderr}")
    # The expanded item: from the first generated attribute on.
    text = result.stdout[result.stdout.index('#[doc = ""]'):]
    return flat_tokens(lex(text))


def check_mistake(server, library, mode, argument, item, message, blamed):
    """What is wrong with the error that the server gives for one mistake (None if right):
    the tokens of one `compile_error!` invocation, its path at the blamed token's span (the
    start of the range the compiler underlines) and its braces and message there too (the end;
    every mistake here is one token)."""
    case = f"#[corresponds({argument})]" + ("" if item == ITEM else f" {item}")
    expansion = expand(server, library, mode, argument, item)
    got = [(k, t) for k, t, _ in expansion.rows]
    want = [("punct", ":"), ("punct", ":"), ("ident", "core"), ("punct", ":"), ("punct", ":"),
            ("ident", "compile_error"), ("punct", "!"), ("open", "{"), ("str", message),
            ("close", "}")]
    if got != want:
        return f"{case}: the error came back as {got}"
    if blamed is None:
        name, expected = "the call site", expansion.call_site
    else:
        part, text = blamed
        source, start = (argument, expansion.argument_at) if part == "argument" else (item, 0)
        start += source.index(text)
        name, expected = f"`{text}`", (start, start + len(text))
    misplaced = []
    for what, row in (("`compile_error`", 5), ("the opening brace", 7), ("the message", 8),
                      ("the closing brace", 9)):
        at = expansion.where(expansion.rows[row][2])
        if at is None or tuple(at[-2:]) != expected:
            misplaced.append(f"{what} at {at}")
    if misplaced:
        return f"{case}: {', '.join(misplaced)}, not at {name} {expected}"
    return None


def toolchain_server(rustc):
    """The proc-macro server of RUSTC's toolchain, and the folders it loads its compiler
    library from (Debian's unpacked toolchains find it only through these)."""
    result = subprocess.run([rustc, "--print", "sysroot"], capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure(f"{rustc} --print sysroot failed:\n{result.stderr}")
    sysroot = result.stdout.strip()
    server = os.path.join(sysroot, "libexec", "rust-analyzer-proc-macro-srv")
    if not os.path.isfile(server):
        raise Failure(f"the toolchain of {rustc} has no {server}")
    return server, [os.path.join(sysroot, "lib"), os.path.join(sysroot, "lib", "x86_64-linux-gnu")]


def check_server(server_path, library, rustc, ld_path=(), work=None):
    work = work or tempfile.mkdtemp(prefix="quarvex-server-")
    os.makedirs(work, exist_ok=True)
    expected = rustc_expansion(rustc, library, work)
    server = Server(server_path, list(ld_path))
    try:
        version = server.ask({"ApiVersionCheck": {}}).get("ApiVersionCheck")
        if not isinstance(version, int) or version < 4:
            raise Failure(f"the server's protocol version is {version!r}; span modes need 4")
        for mode in ("Id", "RustAnalyzer"):
            answer = server.ask({"SetConfig": {"span_mode": mode}})
            if "SetConfig" not in answer:
                raise Failure(f"SetConfig {mode}: {answer}")
            listed = server.ask({"ListMacros": {"dylib_path": library}})
            if listed != {"ListMacros": {"Ok": [["corresponds", "Attr"]]}}:
                raise Failure(f"{mode} mode: ListMacros answered {listed}")

            expansion = expand(server, library, mode, ARGUMENT)
            got = [(k, t) for k, t, _ in expansion.rows]
            if got != expected:
                raise Failure(f"{mode} mode: the server's expansion differs from rustc's:\n"
                              f"  server: {got}\n  rustc:  {expected}")

            faults = [check_mistake(server, library, mode, *mistake) for mistake in MISTAKES]
            faults = [fault for fault in faults if fault]
            if faults:
                raise Failure(f"{mode} mode:\n  " + "\n  ".join(faults))
            check_literals(server, library, mode)
        return version
    finally:
        server.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", help="default: the one of RUSTC's toolchain")
    parser.add_argument("--work", help="default: a new temporary folder")
    parser.add_argument("--skip")
    parser.add_argument("--library")
    parser.add_argument("--rustc")
    parser.add_argument("--ld-path", action="append", default=[])
    args = parser.parse_args()

    def body():
        if args.skip:
            raise Skip(args.skip)
        if not (args.library and args.rustc):
            parser.error("--library and --rustc are needed")
        server, ld_path = args.server, args.ld_path
        if server is None:
            server, toolchain_ld_path = toolchain_server(args.rustc)
            ld_path = ld_path + toolchain_ld_path
        version = check_server(server, args.library, args.rustc, ld_path, args.work)
        print(f"the proc-macro server (protocol {version}) expands the attribute in both modes")
        return 0

    return exit_status(body)


if __name__ == "__main__":
    sys.exit(main())
