#!/usr/bin/env python3
"""quarvex-expand end to end: output, error locations, --json, stdin, families, exit codes.

    quarvex_expand_test.py TOOL [DOCS_BASE_URL]"""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "drivers"))
import checklist  # noqa: E402
from checklist import check  # noqa: E402
from doc_line import DEFAULT_DOCS_BASE_URL, printed_doc_attribute  # noqa: E402

TOOL = sys.argv[1]
# The docs base URL the tool was built with.
BASE_URL = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_DOCS_BASE_URL


def run(args, stdin=None):
    return checklist.run([TOOL] + args, stdin)


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


DOC_LINE = printed_doc_attribute("xq_open", BASE_URL)
EXPANDED = ('# [doc = " Opens."] # [inline] # [doc = ""] ' + DOC_LINE +
            ' # [doc (alias = "xq_open")] pub fn open () -> i32 { 1 }\n')

with tempfile.TemporaryDirectory() as d:
    ok = write(d, "ok.rs", "/// Opens.\n#[inline]\n#[corresponds(xq_open)]\npub fn open() -> i32 { 1 }\n")
    # Columns count characters: `é` is one column although two bytes.
    bad = write(d, "bad.rs", "/* é */\n  #[corresponds] fn f() {}\n")
    lex = write(d, "lex.rs", "#[corresponds(x)]\nfn f( {}\n")
    none = write(d, "none.rs", "fn f() {}\n")

    for family in ([], ["--family", "flat"], ["--family", "grouped"], ["--family=grouped"],
                   ["--variant", "1.88-1.91"], ["--variant=1.92-1.94"],
                   ["--variant", "1.95-early-nightly"]):
        rc, out, err = run(family + [ok])
        check(f"expands {family}", rc == 0 and out == EXPANDED, f"rc={rc} out={out!r} err={err!r}")

    rc, out, err = run([bad])
    check("error text", rc == 1 and out == f"error: unexpected end of input, expected identifier\n"
          f"  --> {bad}:2:3\n", f"rc={rc} out={out!r} err={err!r}")

    rc, out, _ = run(["--json", ok])
    check("json ok", rc == 0 and json.loads(out) == {"ok": True, "output": EXPANDED[:-1]}, out)

    rc, out, _ = run(["--json", bad])
    check("json error", rc == 1 and json.loads(out) == {
        "ok": False, "message": "unexpected end of input, expected identifier",
        "start": [2, 3], "end": [2, 17]}, out)

    rc, out, _ = run([lex])
    check("lexing error", rc == 1 and out == f"error: this file contains an unclosed delimiter\n"
          f"  --> {lex}:2:5\n", out)

    rc, out, _ = run(["-"], stdin="#[corresponds(xq_open)] fn f() {}")
    check("stdin", rc == 0 and out.endswith(" fn f () {}\n") and "alias" in out, out)
    rc, out, _ = run(["-"], stdin="#[corresponds] fn f() {}")
    check("stdin location", rc == 1 and "  --> <stdin>:1:1\n" in out, out)

    rc, out, _ = run(["--invisible-groups", "-"], stdin="#[corresponds(«xq_open»)] fn f() {}")
    check("invisible groups", rc == 0 and "alias = \"xq_open\"" in out, out)

    for args, what in (([], "no FILE"), ([os.path.join(d, "missing.rs")], "cannot read"),
                       ([d], "cannot read"), (["--family", "x", ok], "unknown family"),
                       (["--family"], "needs a value"), (["--bogus", ok], "unknown option"),
                       (["--variant", "1.81", ok], "unknown variant"),
                       (["--variant"], "needs a value"),
                       ([ok, ok], "only one FILE"), ([none], "no `#[corresponds(...)]`")):
        rc, out, err = run(args)
        check(f"usage {args}", rc == 2 and out == "" and what in err, f"rc={rc} err={err!r}")

    rc, out, _ = run(["--help"])
    check("help", rc == 0 and out.startswith("usage: quarvex-expand"), out)

checklist.finish()
