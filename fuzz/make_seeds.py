#!/usr/bin/env python3
"""Writes fuzz seeds from the test cases: every Rust source in the tests' tables and case
files becomes one input in the fuzz target's text form (see fuzz_case.h).

Usage: make_seeds.py REPO OUT_DIR
"""
import hashlib
import pathlib
import re
import sys

TEXT = 0x00        # first byte: text form, argument `xq_open`
TEXT_ARGS = 0x04   # first byte: text form, arguments before a NUL byte

# A run of adjacent C++ string literals ("a" "b" concatenate).
LITERALS = re.compile(r'"(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*')
ONE_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", '"': '"', "'": "'", "\\": "\\"}
ATTRIBUTE = re.compile(r"#\[corresponds(?:\((.*?)\))?\]", re.S)


def unescape(body):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body)


def cpp_strings(text):
    for run in LITERALS.finditer(text):
        yield "".join(unescape(m.group(1)) for m in ONE_LITERAL.finditer(run.group(0)))


def seed_of(source):
    """The input for a source: the attribute taken out and its arguments kept apart."""
    m = ATTRIBUTE.search(source)
    if m is None:
        return bytes([TEXT]) + source.encode()
    args = m.group(1) or ""
    item = source[: m.start()] + source[m.end():]
    return bytes([TEXT_ARGS]) + args.encode() + b"\0" + item.encode()


def sources(repo):
    tests = repo / "tests"
    for path in sorted(tests.rglob("*.rs")) + sorted((repo / "examples").rglob("*.rs")):
        yield path.read_text(errors="replace")
    for path in sorted(tests.rglob("*.cpp")) + sorted(tests.rglob("*.h")):
        for s in cpp_strings(path.read_text(errors="replace")):
            if "fn " in s or "corresponds" in s:
                yield s


def main():
    repo, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    count = 0
    for source in sources(repo):
        seed = seed_of(source)
        (out / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
        count += 1
    print(f"{count} seeds in {out}")


if __name__ == "__main__":
    main()
