#!/usr/bin/env python3
"""quarvex-coverage end to end: the xqfile example against its C library built here as a
shared library, a static archive and a name list (each planted fault found, nothing else),
then small crates for each finding, the attribute's own errors, the forms of the attribute,
the files read, and the exit status.

    quarvex_coverage_test.py TOOL EXAMPLE_DIR WORK_DIR EXPAND_TOOL"""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "drivers"))
import checklist  # noqa: E402
from checklist import check  # noqa: E402

TOOL, EXAMPLE, WORK, EXPAND = sys.argv[1:5]


def run(args):
    return checklist.run([TOOL] + args)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def line_of(path, text):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if text in line:
                return number, line.index(text) + 1
    raise AssertionError(f"{text!r} not in {path}")


def build_libraries():
    native = os.path.join(EXAMPLE, "native")
    source = os.path.join(native, "xqfile.c")
    so = os.path.join(WORK, "libxqfile.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-DXQ_SHARED",
                    "-Wl,--version-script=" + os.path.join(native, "xqfile.map"),
                    "-o", so, source], check=True, timeout=60)
    obj = os.path.join(WORK, "xqfile.o")
    subprocess.run(["cc", "-c", "-fPIC", "-O2", "-o", obj, source], check=True, timeout=60)
    archive = os.path.join(WORK, "libxqfile.a")
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["ar", "rcs", archive, obj], check=True, timeout=60)
    names = write(os.path.join(WORK, "xqfile.names"),
                  "# xqfile 1.1, as `nm -D --defined-only` shows it\n"
                  "xq_open@@XQ_1.1\nxq_open@XQ_1.0\nxq_close@@XQ_1.0\nxq_read\nxq_write\n"
                  "xq_seek\nxq_rewind\nxq_size  # since 1.1\nxq_flush\n")
    return so, archive, names


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
so, archive, names = build_libraries()
lib_rs = os.path.join(EXAMPLE, "src", "lib.rs")
typo = line_of(lib_rs, "#[corresponds(xq_opne)]")
copied = line_of(lib_rs, "#[corresponds(xq_rewind)]")

# ---- The example: the three planted faults and nothing else, from every kind of library.
for library in (so, archive, names):
    rc, out, err = run(["--json", "--lib", library, EXAMPLE])
    kind = os.path.basename(library)
    try:
        report = json.loads(out)
    except ValueError:
        check(f"example {kind} json", False, f"rc={rc} out={out!r} err={err!r}")
        continue
    expected = {
        "version": 1, "exit_status": 1, "libraries": [library], "files": 2, "wrappers": 8,
        "exported": 8, "covered": 7, "coverage_percent": 87.5,
        "unknown_names": [{"name": "xq_opne", "function": "open_read_only", "file": lib_rs,
                           "line": typo[0], "column": typo[1], "suggestions": ["xq_open"]}],
        "never_called": [{"name": "xq_rewind", "function": "rewind", "file": lib_rs,
                          "line": copied[0], "column": copied[1]}],
        "uncovered": ["xq_flush"], "shared_names": [], "attribute_errors": [],
        "unlexed_files": []}
    check(f"example {kind}", rc == 1 and report == expected,
          f"rc={rc}\n{json.dumps(report, indent=1)}\nerr={err!r}")

rc, out, _ = run(["--lib", so, EXAMPLE])
expected_text = (
    f"quarvex-coverage: 8 wrappers in 2 files; 8 functions in {so}\n"
    "coverage: 7 of 8 functions (87.5 %)\n"
    "found: 1 name points nowhere, 1 wrapper never mentions its name, 1 function uncovered, "
    "0 names on more than one wrapper, 0 attribute errors, 0 files do not lex\n"
    "\nnames the library does not export (1):\n"
    f"  {lib_rs}:{typo[0]}:{typo[1]}: `xq_opne` on `open_read_only`; nearest: xq_open\n"
    "\nwrappers whose body never mentions their native name (1):\n"
    f"  {lib_rs}:{copied[0]}:{copied[1]}: `xq_rewind` on `rewind`\n"
    "\nfunctions no wrapper names (1):\n  xq_flush\n")
check("example text", rc == 1 and out == expected_text, f"rc={rc}\n{out}")

# ---- Small crates: each finding, the forms of the attribute and the files that are read.
def crate(name, files):
    root = os.path.join(WORK, name)
    for path, text in files.items():
        write(os.path.join(root, path), text)
    return root


def report_of(root, library_names, extra=()):
    lib = write(os.path.join(root, "lib.names"), "\n".join(library_names) + "\n")
    rc, out, err = run(list(extra) + ["--json", "--lib", lib, root])
    try:
        return rc, json.loads(out), err
    except ValueError:
        return rc, {}, f"out={out!r} err={err!r}"


forms = crate("forms", {
    "src/lib.rs": """
use quarvex_macros::corresponds;
#[corresponds(a_plain)] pub fn plain() { a_plain() }
#[quarvex_macros::corresponds(a_path)] fn path() { a_path() }
#[::quarvex_macros::corresponds(a_rooted)] fn rooted() { a_rooted() }
#[cfg_attr(feature = "x", corresponds(a_cfg))] fn cfg() { a_cfg() }
#[cfg_attr(unix, cfg_attr(feature = "x", doc = "d", corresponds(a_nested)))] fn nested() { a_nested() }
#[corresponds(r#type)] fn r#type() { ffi::r#type() }
#[corresponds{a_braces}] fn braces() { call!(ffi::a_braces, 1) }
mod inner {
    impl S {
        /// Docs first.
        #[inline]
        #[corresponds(a_method)]
        #[must_use]
        pub fn method<T: Into<[u8; 4]>>(&self) -> Foo<{ N }> where T: Copy { a_method() }
    }
    fn outer() {
        #[corresponds(a_in_body)] fn in_body() { a_in_body() }
    }
}
some_macro! { #[corresponds(a_in_invocation)] fn invoked() { a_in_invocation() } }
macro_rules! wrap { ($n:ident) => { #[corresponds($n)] fn w() {} } }
// #[corresponds(a_comment)] and "#[corresponds(a_string)]" are not uses
const S: &str = "#[corresponds(a_string)]";
""",
    "tests/t.rs": "#[corresponds(a_test)] fn t() { a_test() }\n",
    "examples/e/main.rs": "#[corresponds(a_example)] fn e() { a_example() }\n",
    "benches/b.rs": "#[corresponds(a_bench)] fn b() { a_bench() }\n",
    "target/debug/x.rs": "#[corresponds(a_target)] fn x() {}\n",
    "src/target/y.rs": "#[corresponds(a_target)] fn y() {}\n",
    "build.rs": "#[corresponds(a_build)] fn main() {}\n",
    "src/notes.txt": "#[corresponds(a_text)]\n",
})
found = ["a_plain", "a_path", "a_rooted", "a_cfg", "a_nested", "type", "a_braces", "a_method",
         "a_in_body", "a_in_invocation", "a_test", "a_example", "a_bench"]
rc, report, err = report_of(forms, found)
check("forms", rc == 0 and report.get("wrappers") == len(found) and
      report.get("covered") == len(found) and report.get("coverage_percent") == 100.0 and
      report.get("files") == 4 and not report.get("never_called") and
      not report.get("attribute_errors") and not report.get("unknown_names"),
      f"rc={rc} {json.dumps(report, indent=1)} {err}")

# The files of a crate are read on several threads; the report is the same on one.
rc1, one_thread, _ = report_of(forms, found, ["--jobs", "1"])
rc4, four_threads, _ = report_of(forms, found, ["--jobs=4"])
check("--jobs", rc1 == rc4 == 0 and one_thread == four_threads == report, one_thread)

shared = crate("shared", {"src/lib.rs": """
#[corresponds(xq_open)] pub fn open() { xq_open() }
#[corresponds(xq_open)] pub fn open_at() { xq_open() }
#[corresponds(xq_close)] pub fn close() { xq_flush() }
"""})
rc, report, err = report_of(shared, ["xq_open", "xq_close", "xq_flush"])
src = os.path.join(shared, "src", "lib.rs")
check("shared and never called", rc == 0 and report.get("shared_names") == [
    {"name": "xq_open", "wrappers": [
        {"function": "open", "file": src, "line": 2, "column": 1},
        {"function": "open_at", "file": src, "line": 3, "column": 1}]}] and
    report.get("never_called") == [{"name": "xq_close", "function": "close", "file": src,
                                    "line": 4, "column": 1}] and
    report.get("uncovered") == ["xq_flush"] and report.get("coverage_percent") == 66.6,
    f"rc={rc} {json.dumps(report, indent=1)} {err}")
rc, report, _ = report_of(shared, ["xq_open", "xq_close", "xq_flush"], ["--strict"])
check("--strict fails on never called", rc == 1 and report.get("exit_status") == 1, rc)

# The attribute's own errors, with its messages and positions: the same as quarvex-expand,
# which expands one item through the same simulated compiler, reports for each alone.
bad_items = [
    "#[corresponds(a, b)]\nfn two() {}\n",
    "#[corresponds]\nfn none() {}\n",
    "#[corresponds(fn)]\nfn keyword() {}\n",
    "#[corresponds(\"a_text\")]\nfn literal() {}\n",
    "#[corresponds(a_struct)]\nstruct S;\n",
    "#[corresponds(a_decl)]\nfn declared();\n",
    "#[corresponds(a_const)]\nconst fn c(x: ) -> u8 { 1 }\n",
]
errors_crate = crate("errors", {f"src/e{i}.rs": text for i, text in enumerate(bad_items)})
rc, report, err = report_of(errors_crate, ["a_struct", "a_decl", "a_const"])
by_file = {e["file"]: e for e in report.get("attribute_errors", [])}
for i, text in enumerate(bad_items):
    path = os.path.join(errors_crate, "src", f"e{i}.rs")
    p = subprocess.run([EXPAND, "--json", path], capture_output=True, text=True, timeout=60)
    want = json.loads(p.stdout) if p.stdout else {}
    got = by_file.get(path, {})
    check(f"attribute error {text.splitlines()[0]}", want.get("ok") is False and
          [got.get("line"), got.get("column")] == want.get("start") and
          [got.get("end_line"), got.get("end_column")] == want.get("end") and
          got.get("message") == want.get("message"), f"expand={want} coverage={got}")
# An item's error leaves the argument's name counted; an argument's error names nothing.
check("errors fail", rc == 1 and report.get("covered") == 3 and report.get("wrappers") == 7 and
      not report.get("unknown_names") and not report.get("never_called"),
      f"rc={rc} {json.dumps(report, indent=1)}")

kv = crate("key_value", {"src/lib.rs": "#[corresponds = \"xq_open\"]\nfn open() {}\n"})
rc, report, _ = report_of(kv, ["xq_open"])
check("key-value form", rc == 1 and [e["message"] for e in report["attribute_errors"]] ==
      ["key-value macro attributes are not supported"] and report["covered"] == 0, report)

unlexed = crate("unlexed", {"src/lib.rs": "#[corresponds(xq_open)] fn open() { xq_open() }\n",
                            "src/bad.rs": "fn f() {\n    let s = \"open;\n}\n"})
rc, report, _ = report_of(unlexed, ["xq_open"])
check("a file that does not lex", rc == 1 and report.get("unlexed_files") == [
    {"message": "unterminated double quote string", "file": os.path.join(unlexed, "src", "bad.rs"),
     "line": 2, "column": 13, "end_line": 4, "end_column": 1}] and report.get("covered") == 1,
    report)

# ---- Usage and unreadable input: status 2, a message, nothing on standard output.
def truncated(size):
    path = os.path.join(WORK, f"truncated{size}.so")
    with open(so, "rb") as f, open(path, "wb") as t:
        t.write(f.read()[:size])
    return path


script = write(os.path.join(WORK, "libc.so"), "/* GNU ld script\n*/\nGROUP ( /lib/libc.so.6 )\n")
empty = crate("empty", {"README": "no sources\n"})
for args, what in (([], "no CRATE_DIR"), ([EXAMPLE], "no --lib"),
                   (["--lib"], "--lib needs a LIBRARY"), (["--bogus", EXAMPLE], "unknown option"),
                   (["--lib", so, EXAMPLE, EXAMPLE], "only one CRATE_DIR"),
                   (["--jobs", "0", "--lib", so, EXAMPLE], "--jobs needs a number"),
                   (["--jobs=x", "--lib", so, EXAMPLE], "--jobs needs a number"),
                   (["--lib", os.path.join(WORK, "missing.so"), EXAMPLE], "cannot read"),
                   (["--lib", truncated(40), EXAMPLE], "truncated ELF header"),
                   (["--lib", truncated(4096), EXAMPLE], "section headers lie outside the file"),
                   (["--lib", script, EXAMPLE], "a linker script"),
                   (["--lib", so, os.path.join(WORK, "nowhere")], "is not a folder"),
                   (["--lib", so, empty], "no .rs file")):
    rc, out, err = run(args)
    check(f"usage {args}", rc == 2 and out == "" and what in err, f"rc={rc} err={err!r}")
rc, out, _ = run(["--help"])
check("help", rc == 0 and out.startswith("usage: quarvex-coverage"), out)

checklist.finish()
