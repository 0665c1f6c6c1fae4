"""The bridge-source reader on the proc_macro sources at hand (Debian's 1.85.0 and 1.96.0
rust-web-src, rustup's stable and nightly rust-docs source pages) and on edited copies of them
that contradict their variant and must be refused by name. A source that is not on this
machine is skipped.

    bridge_source_test.py --reader R --protocol P --toolchains DIR --rustup RUSTUP
                          --grouped FIELDS --flat FIELDS
FIELDS: family,symbol group,arguments,client record,counters,parse failures (of the variants
1.84-1.87 and 1.95-1.97, from cmake/BridgeVariants.cmake)."""

import argparse
import functools
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
BRIDGE = "library/proc_macro/src/bridge"


def variant_args(fields):
    names = ["--family", "--symbol-group", "--arguments", "--client-record",
             "--handle-counters", "--parse-failures"]
    values = fields.split(",")
    return [x for pair in zip(names, values) for x in pair]


def read(source, fields):
    result = subprocess.run(
        [sys.executable, ARGS.reader, "--source", source, "--protocol", ARGS.protocol]
        + variant_args(fields), capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def rustup_bridge(toolchain):
    if not ARGS.rustup:
        return None
    result = subprocess.run([ARGS.rustup, "run", toolchain, "rustc", "--print", "sysroot"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return os.path.join(result.stdout.strip(), "share/doc/rust/html/src/proc_macro/bridge")


@functools.cache
def sources():
    """name -> (bridge folder, variant fields)."""
    found = {}
    for release, fields in (("1.85.0", ARGS.grouped), ("1.96.0", ARGS.flat)):
        path = os.path.join(ARGS.toolchains, f"rustc-{release}/usr/src/rustc-{release}", BRIDGE)
        found[f"debian-{release}"] = (path, fields)
    for toolchain in ("stable", "nightly"):
        found[f"rustup-{toolchain}"] = (rustup_bridge(toolchain), ARGS.flat)
    return found


class BridgeSource(unittest.TestCase):
    def source(self, name):
        path, fields = sources()[name]
        if not path or not os.path.isdir(path):
            self.skipTest(f"{name}: no proc_macro source at {path}")
        return path, fields

    def test_the_local_sources_agree_with_their_variants(self):
        for name in sources():
            with self.subTest(name):
                path, fields = self.source(name)
                rc, out = read(path, fields)
                self.assertEqual(rc, 0, out)
                self.assertIn(f"source: {path}", out)

    def test_a_source_read_against_the_other_family_is_refused(self):
        path, fields = self.source("debian-1.85.0")
        rc, out = read(path, ARGS.flat)
        self.assertEqual(rc, 1, out)
        self.assertIn("the source's bridge is grouped, the variant's flat", out)

    def refuse_edited(self, name, edits, expected):
        path, fields = self.source(name)
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "bridge")
            shutil.copytree(path, copy)
            for file, old, new in edits:
                target = os.path.join(copy, file)
                with open(target, encoding="utf-8") as f:
                    text = f.read()
                self.assertIn(old, text, f"the edit of {file} no longer applies")
                with open(target, "w", encoding="utf-8") as f:
                    f.write(text.replace(old, new, 1))
            rc, out = read(copy, fields)
        self.assertEqual(rc, 1, out)
        self.assertIn(expected, out)

    def test_edited_grouped_sources_are_refused_by_name(self):
        cases = [
            ([("client.rs", "reverse_encode!(buf; $($arg),*);",
               "$($arg.encode(&mut buf, &mut ());)*")],
             "argument order: the source has ordered, the variant reversed"),
            # The SourceFile group gone, as in 1.88: Symbol moves to group 3.
            ([("mod.rs", "            SourceFile {\n"
                         "                fn drop($self: $S::SourceFile);\n"
                         "                fn clone($self: &$S::SourceFile) -> $S::SourceFile;\n"
                         "                fn eq($self: &$S::SourceFile, other: &$S::SourceFile)"
                         " -> bool;\n"
                         "                fn path($self: &$S::SourceFile) -> String;\n"
                         "                fn is_real($self: &$S::SourceFile) -> bool;\n"
                         "            },\n", "")],
             "symbol_normalize_and_validate_ident: tag 3 0 in the source, 4 0 in the table"),
            ([("mod.rs", "fn from_str(src: &str) -> $S::TokenStream;",
               "fn from_str(src: &str) -> Result<$S::TokenStream, String>;")],
             "ts_from_str: the source declares (&str) -> Result<TokenStream, String>"),
            ([("client.rs", "pub(super) handle_counters: &'static HandleCounters,",
               "pub(super) get_handle_counters: extern \"C\" fn() -> &'static HandleCounters,")],
             "Client record: the source has getter, the variant address"),
        ]
        for edits, expected in cases:
            with self.subTest(expected):
                self.refuse_edited("debian-1.85.0", edits, expected)

    def test_edited_flat_sources_are_refused_by_name(self):
        cases = [
            ([("mod.rs", "fn ts_clone(stream: &$TokenStream) -> $TokenStream;\n",
               ""),
              ("mod.rs", "fn ts_is_empty(stream: &$TokenStream) -> bool;\n",
               "fn ts_is_empty(stream: &$TokenStream) -> bool;\n"
               "            fn ts_clone(stream: &$TokenStream) -> $TokenStream;\n")],
             "ts_clone: tag 7 in the source, 6 in the table"),
            ([("client.rs", "pub(super) span: AtomicU32,",
               "pub(super) span: AtomicU32,\n    pub(super) source_file: AtomicU32,")],
             "number of handle counters: the source has 3, the variant 2"),
            ([("mod.rs", "fn ts_to_string(", "fn ts_to_text(")],
             "ts_to_string: not in the source's with_api!"),
        ]
        for edits, expected in cases:
            with self.subTest(expected):
                self.refuse_edited("debian-1.96.0", edits, expected)

    def test_an_edited_source_page_is_refused(self):
        self.refuse_edited("rustup-nightly", [("mod.rs.html", "ts_from_str", "ts_parse")],
                           "ts_from_str: not in the source's with_api!")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("reader", "protocol", "toolchains", "rustup", "grouped", "flat"):
        parser.add_argument("--" + option, default="")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
