#!/usr/bin/env python3
"""Checks a bridge variant against the host compiler's own proc_macro source.

Reads `bridge/mod.rs` (`with_api!`: groups or one flat list, the order and signatures of the
methods) and `bridge/client.rs` (argument order, the Client record, the handle counters) from
rust-src, Debian's rust-web-src or the rust-docs source pages (HTML, turned back into text),
and compares them with the variant's switches and with the tags bridge/protocol.cpp gives each
method the library sends. The tables stay the authority: this only finds contradictions.

Prints one line: "source: <dir>" when the source agrees, "source: none" when the toolchain
carries none; exits 1 with "contradiction: ..." lines when they disagree, 2 on bad usage.
"""

import argparse
import html
import os
import re
import sys

# Where a toolchain keeps its proc_macro source, relative to its sysroot: rust-src, Debian's
# source packages (under the release number), and the rust-docs source pages.
LOCATIONS = [
    ("lib/rustlib/src/rust/library/proc_macro/src/bridge", ".rs"),
    ("src/rustc-{release}/library/proc_macro/src/bridge", ".rs"),
    ("share/doc/rust/html/src/proc_macro/bridge", ".rs.html"),
]

# The signatures of the methods the library sends, normalised (parameter names and `$S::`
# dropped); `{parse_error}` is `String` where parse failures carry text. A method missing here
# is checked by its tag only.
SIGNATURES = {
    "literal_from_str": "(&str) -> Result<Literal<Span, Symbol>, {literal_error}>",
    "ts_drop": "(TokenStream)",
    "ts_clone": "(&TokenStream) -> TokenStream",
    "ts_is_empty": "(&TokenStream) -> bool",
    "ts_from_str": "(&str) -> {stream_result}",
    "ts_to_string": "(&TokenStream) -> String",
    "ts_from_token_tree": "(TokenTree<TokenStream, Span, Symbol>) -> TokenStream",
    "ts_concat_trees":
        "(Option<TokenStream>, Vec<TokenTree<TokenStream, Span, Symbol>>) -> TokenStream",
    "ts_concat_streams": "(Option<TokenStream>, Vec<TokenStream>) -> TokenStream",
    "ts_into_trees": "(TokenStream) -> Vec<TokenTree<TokenStream, Span, Symbol>>",
    "symbol_normalize_and_validate_ident": "(&str) -> Result<Symbol, ()>",
}

# The prefix of a group's methods in the flat list.
FLAT_PREFIX = {"FreeFunctions": "", "TokenStream": "ts_", "Span": "span_", "Symbol": "symbol_"}
ENUM_PREFIX = {"FreeFunctions": "", "TokenStream": "TokenStream", "Span": "Span",
               "Symbol": "Symbol"}


def read_text(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith(".html"):
        # rustdoc's source page: line-number anchors, highlighting spans, entities.
        code = re.search(r"<pre[^>]*class=\"?[^\">]*rust[^>]*>(.*)</pre>", text, re.S)
        text = code.group(1) if code else text
        text = re.sub(r"<a [^>]*data-nosnippet[^>]*>\d+</a>", "", text)
        text = re.sub(r"<span [^>]*class=\"?line-numbers?\"?[^>]*>.*?</span>", "", text,
                      flags=re.S)
        text = html.unescape(re.sub(r"<[^>]+>", "", text))
    return text


def find_source(sysroot, release):
    number = release.split("-")[0]
    for relative, suffix in LOCATIONS:
        directory = os.path.join(sysroot, relative.format(release=number))
        mod, client = (os.path.join(directory, n + suffix) for n in ("mod", "client"))
        if os.path.isfile(mod) and os.path.isfile(client):
            return directory, mod, client
    return None


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def macro_body(text, name):
    """The text between the braces that follow `macro_rules! name`."""
    start = text.find("macro_rules! " + name)
    if start < 0:
        return None
    start = text.index("{", start)
    depth = 0
    for i in range(start, len(text)):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        if depth == 0:
            return text[start + 1:i]
    return None


def split_top(text, separator=","):
    parts, depth, current = [], 0, ""
    for ch in text:
        if ch in "(<[":
            depth += 1
        elif ch in ")>]" and not (ch == ">" and current.endswith("-")):
            depth -= 1
        if ch == separator and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    if current.strip():
        parts.append(current)
    return [p.strip() for p in parts]


def normalise_type(t):
    t = t.replace("$S::", "").replace("$", "")
    t = re.sub(r"\s+", " ", t).strip()
    t = re.sub(r"\s*([<>(),&])\s*", r"\1", t)
    return t.replace(",", ", ")


FN_RE = re.compile(r"fn\s+(\w+)\s*\((.*?)\)\s*(?:->\s*([^;]+))?;", re.S)


def signature(params, result):
    types = []
    for p in split_top(params):
        if not p:
            continue
        types.append(normalise_type(p.split(":", 1)[1] if ":" in p else p))
    text = "(" + ", ".join(types) + ")"
    if result:
        text += " -> " + normalise_type(result)
    return text


def read_api(mod_text):
    """Groups as [(group or None, [(method, signature)])] in declaration order."""
    body = macro_body(strip_comments(mod_text), "with_api")
    if body is None:
        raise ValueError("bridge/mod.rs has no `macro_rules! with_api`")
    # Inside `$m! { ... }`.
    inner = body[body.index("! {") + 3:] if "! {" in body else body
    groups = []
    position = 0
    group_re = re.compile(r"(\w+)\s*\{")
    while True:
        fn = FN_RE.search(inner, position)
        group = group_re.search(inner, position)
        if fn is None and group is None:
            break
        if group is not None and (fn is None or group.start() < fn.start()):
            end = inner.index("}", group.end())
            methods = [(m.group(1), signature(m.group(2), m.group(3)))
                       for m in FN_RE.finditer(inner, group.end(), end)]
            groups.append((group.group(1), methods))
            position = end + 1
        else:
            if not groups or groups[-1][0] is not None:
                groups.append((None, []))
            groups[-1][1].append((fn.group(1), signature(fn.group(2), fn.group(3))))
            position = fn.end()
    if not groups:
        raise ValueError("with_api! lists no methods")
    return groups


def read_client(client_text, mod_text):
    text = strip_comments(client_text)
    facts = {}
    if "reverse_encode!" in text:
        facts["arguments"] = "reversed"
    elif re.search(r"\$\(\$arg\.encode\(", text):
        facts["arguments"] = "ordered"
    else:
        raise ValueError("bridge/client.rs: cannot tell the order arguments are encoded in")
    record = re.search(r"pub\(super\)\s+(\w+)\s*:\s*([^,]*HandleCounters)", text)
    if record is None:
        raise ValueError("bridge/client.rs: no handle counters in the Client record")
    facts["client_record"] = "getter" if "fn" in record.group(2) else "address"
    counters = re.search(r"struct HandleCounters\s*\{([^}]*)\}", text)
    fields = re.findall(r"(\w+)\s*:\s*AtomicU32", counters.group(1)) if counters else []
    if not fields or "$" in counters.group(1):
        # Declared by a macro over the handle types of mod.rs.
        handles = macro_body(strip_comments(mod_text), "with_api_handle_types") or ""
        fields = re.findall(r"^\s*(\w+),", handles, re.M)
    facts["handle_counters"] = len(fields)
    return facts


def read_table(protocol_cpp):
    """The rows of kMethods: (enum name, group, index to 1.87, index from 1.88, flat tag)."""
    with open(protocol_cpp, encoding="utf-8") as f:
        text = f.read()
    rows = re.findall(r"\{Method::(\w+),\s*Group::(\w+),\s*(\d+),\s*(\d+),\s*(\d+)\}", text)
    if not rows:
        raise ValueError(f"{protocol_cpp}: no method rows found")
    return [(e, g, int(a), int(b), int(c)) for e, g, a, b, c in rows]


def snake(name):
    return re.sub(r"(?<!^)([A-Z])", r"_\1", name).lower()


def check(groups, client, table, variant):
    """The contradictions between the source and the variant, as sentences."""
    found = []
    flat = groups[0][0] is None
    family = "flat" if flat else "grouped"
    if family != variant["family"]:
        found.append(f"the source's bridge is {family}, the variant's {variant['family']}")
        return found
    for key, what in (("arguments", "argument order"), ("client_record", "Client record"),
                      ("handle_counters", "number of handle counters")):
        if str(client[key]) != str(variant[key]):
            found.append(f"{what}: the source has {client[key]}, the variant {variant[key]}")
    text = variant["parse_failures"] == "text"
    expected_signatures = {
        name: sig.format(literal_error="String" if text else "()",
                         stream_result="Result<TokenStream, String>" if text else "TokenStream")
        for name, sig in SIGNATURES.items()}
    group_names = [g for g, _ in groups]
    for enum, group, with_source_file, without_source_file, flat_tag in table:
        method = snake(enum[len(ENUM_PREFIX[group]):])
        flat_name = FLAT_PREFIX[group] + method
        if flat:
            names = [m for m, _ in groups[0][1]]
            if flat_name not in names:
                found.append(f"{flat_name}: not in the source's with_api!")
                continue
            tag = names.index(flat_name)
            expected = flat_tag
            sig = groups[0][1][tag][1]
            shown = f"{tag}"
        else:
            if group not in group_names:
                found.append(f"{group}::{method}: the source has no group {group}")
                continue
            g = group_names.index(group)
            names = [m for m, _ in groups[g][1]]
            if method not in names:
                found.append(f"{group}::{method}: not in the source's with_api!")
                continue
            index = names.index(method)
            symbol_group = int(variant["symbol_group"])
            expected_group = {"FreeFunctions": 0, "TokenStream": 1, "Span": symbol_group - 1,
                              "Symbol": symbol_group}[group]
            expected_index = with_source_file if symbol_group == 4 else without_source_file
            tag, expected = (g, index), (expected_group, expected_index)
            sig = groups[g][1][index][1]
            shown = f"{g} {index}"
        if tag != expected:
            exp = expected if flat else f"{expected[0]} {expected[1]}"
            found.append(f"{flat_name}: tag {shown} in the source, {exp} in the table")
        want = expected_signatures.get(flat_name)
        if want is not None and sig != want:
            found.append(f"{flat_name}: the source declares {sig}, the variant expects {want}")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sysroot", help="the toolchain's sysroot (rustc --print sysroot)")
    parser.add_argument("--source", help="a bridge folder to read instead (mod.rs, client.rs)")
    parser.add_argument("--release", default="", help="the release (`rustc -vV`'s release:)")
    parser.add_argument("--protocol", required=True, help="bridge/protocol.cpp")
    for field in ("family", "symbol-group", "arguments", "client-record", "handle-counters",
                  "parse-failures"):
        parser.add_argument("--" + field, required=True)
    args = parser.parse_args()
    variant = {k.replace("-", "_"): v for k, v in vars(args).items()}

    if args.source:
        suffix = ".rs.html" if os.path.isfile(os.path.join(args.source, "mod.rs.html")) else ".rs"
        found_source = (args.source, os.path.join(args.source, "mod" + suffix),
                        os.path.join(args.source, "client" + suffix))
    elif args.sysroot:
        found_source = find_source(args.sysroot, args.release)
    else:
        parser.error("--sysroot or --source is required")
    if found_source is None:
        print("source: none")
        return 0
    directory, mod, client = found_source
    try:
        mod_text = read_text(mod)
        groups = read_api(mod_text)
        facts = read_client(read_text(client), mod_text)
        contradictions = check(groups, facts, read_table(args.protocol), variant)
    except (OSError, ValueError) as e:
        print(f"contradiction: {directory}: unreadable: {e}")
        return 1
    if contradictions:
        for c in contradictions:
            print(f"contradiction: {c}")
        print(f"source: {directory}")
        return 1
    print(f"source: {directory}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
