#!/usr/bin/env python3
"""End-to-end cases through a real rustc that loads the plug-in built for it.

    run_cases.py GROUP --rustc R [--rustdoc D] --plugin P --work DIR --docs-base-url URL
    run_cases.py GROUP --skip REASON

Groups:
  expand   each cases/expand/NAME.rs, expanded with -Zunpretty=expanded, equals the expansion
           of NAME.expanded.rs (the same crate with the attributes written out); NAME.rs also
           compiles without errors.
  errors   each cases/errors/NAME.rs fails with exactly one error, whose message and primary
           span (its start, or start and end) are given on its first line:
           `// error LINE:COL: MESSAGE` or `// error LINE:COL-LINE:COL: MESSAGE`.
  editions the same cases in editions 2015, 2018, 2021 and 2024: the same one error, with the
           same message and spans, in every edition.
  literals every literal of LITERALS, valid or flagged by the compiler's lexer, in a function
           under the attribute: the function is emitted (a caller finds it) and the compiler
           shows exactly the errors it shows through an attribute that gives the item back
           untouched (bench/identity), so none of the attribute's own.
  program  the example crate compiles, and its demo program prints cases/program/xq.stdout.
  docs     rustdoc renders the example crate with the manual-page links and the aliases in
           its search index.
Exit status 77 means skipped (ctest's SKIP_RETURN_CODE)."""

import argparse
import concurrent.futures
import difflib
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "xq", "src")

sys.path.insert(0, os.path.join(HERE, "..", "drivers"))
from doc_line import rendered_doc_line  # noqa: E402
from outcome import Failure, Skip, exit_status  # noqa: E402


def run(cmd, env_extra=None, cwd=None):
    env = dict(os.environ)
    env.update(env_extra or {})
    return subprocess.run(cmd, capture_output=True, text=True, env=env, cwd=cwd)


class Compiler:
    def __init__(self, args):
        self.rustc = args.rustc
        self.rustdoc = args.rustdoc
        self.plugin = args.plugin
        self.work = args.work
        self.base_url = args.docs_base_url
        self.plugin_dir = os.path.dirname(self.plugin)

    def common(self, edition="2021"):
        return ["--edition", edition, "--extern", f"quarvex_macros={self.plugin}",
                "-L", f"dependency={self.plugin_dir}"]

    def expand(self, source):
        result = run([self.rustc, *self.common(), "--crate-type", "lib", "--crate-name", "case",
                      "-Zunpretty=expanded", source], {"RUSTC_BOOTSTRAP": "1"})
        if result.returncode != 0:
            raise Failure(f"expanding {source} failed:\n{result.stderr}")
        return result.stdout

    def check(self, source, out_dir, extra=(), edition="2021"):
        """Compiles a library to metadata only; returns the completed process."""
        return run([self.rustc, *self.common(edition), "--crate-type", "lib", "--crate-name", "case",
                    "--emit=metadata", "--out-dir", out_dir, *extra, source])


# Doc comments print as `///` when the compiler still holds them as comments and as
# `#[doc = "..."]` once they went through a macro as tokens; both mean the same attribute.
DOC_COMMENT = re.compile(r"^(\s*)//([/!])(.*)$", re.M)


def normalise(expanded):
    def attribute(m):
        bang = "!" if m.group(2) == "!" else ""
        text = m.group(3).replace("\\", "\\\\").replace('"', '\\"')
        return f'{m.group(1)}#{bang}[doc = "{text}"]'
    return DOC_COMMENT.sub(attribute, expanded)


def case_names(folder, suffix=".rs", exclude=".expanded.rs"):
    names = sorted(f[:-len(suffix)] for f in os.listdir(folder)
                   if f.endswith(suffix) and not f.endswith(exclude))
    if not names:
        raise Failure(f"no cases in {folder}")
    return names


def expand_case(compiler, name):
    folder = os.path.join(CASES, "expand")
    work = os.path.join(compiler.work, name)
    os.makedirs(work, exist_ok=True)
    source = os.path.join(folder, name + ".rs")
    with open(os.path.join(folder, name + ".expanded.rs")) as f:
        expected_text = f.read().replace("@DOCS_BASE_URL@", compiler.base_url)
    expected_source = os.path.join(work, name + ".expected.rs")
    with open(expected_source, "w") as f:
        f.write(expected_text)

    problems = []
    actual = normalise(compiler.expand(source))
    expected = normalise(compiler.expand(expected_source))
    if actual != expected:
        diff = difflib.unified_diff(expected.splitlines(), actual.splitlines(),
                                    "expected", "expanded", lineterm="")
        problems.append("expansion differs:\n" + "\n".join(diff))
    result = compiler.check(source, work)
    if result.returncode != 0:
        problems.append(f"does not compile:\n{result.stderr}")
    return problems


HEADER = re.compile(r"^// error (\d+):(\d+)(?:-(\d+):(\d+))?: (.*)$")
USE_LINE = "use quarvex_macros::corresponds;"
# Edition 2015 knows no extern prelude in paths; the same number of lines keeps every span.
USE_LINE_2015 = "#[macro_use] extern crate quarvex_macros;"


def error_header(source):
    """(message, (line, column) of the start, (line, column) of the end or None)."""
    with open(source) as f:
        header = f.readline()
    m = HEADER.match(header.rstrip("\n"))
    if not m:
        raise Failure(f"{source}: first line must be `// error LINE:COL[-LINE:COL]: MESSAGE`")
    end = (int(m.group(3)), int(m.group(4))) if m.group(3) else None
    return m.group(5), (int(m.group(1)), int(m.group(2))), end


def only_error(compiler, source, out_dir, edition="2021"):
    """The one error diagnostic of compiling `source`, or a list of problems."""
    result = compiler.check(source, out_dir, ["--error-format=json"], edition)
    if result.returncode == 0:
        return None, ["compiled, but should have failed"]
    errors = []
    for text in result.stderr.splitlines():
        try:
            diagnostic = json.loads(text)
        except json.JSONDecodeError:
            continue
        if diagnostic.get("level") == "error" and not diagnostic["message"].startswith(
                "aborting due to"):
            errors.append(diagnostic)
    if len(errors) != 1:
        summary = "\n".join(d.get("rendered") or d["message"] for d in errors)
        return None, [f"expected exactly one error, got {len(errors)}:\n{summary}"]
    return errors[0], []


def primary_range(error):
    primary = [s for s in error["spans"] if s["is_primary"]]
    if not primary:
        return None, None
    return ((primary[0]["line_start"], primary[0]["column_start"]),
            (primary[0]["line_end"], primary[0]["column_end"]))


def header_problems(error, message, start, end):
    problems = []
    if error["message"] != message:
        problems.append(f"message {error['message']!r}, expected {message!r}")
    where, until = primary_range(error)
    if where != start or (end is not None and until != end):
        expected = f"{start}-{end}" if end else f"{start}"
        problems.append(f"reported at {where}-{until}, expected {expected}:\n"
                        f"{error.get('rendered')}")
    return problems


def errors_case(compiler, name):
    source = os.path.join(CASES, "errors", name + ".rs")
    message, start, end = error_header(source)
    work = os.path.join(compiler.work, name)
    os.makedirs(work, exist_ok=True)
    error, problems = only_error(compiler, source, work)
    return problems or header_problems(error, message, start, end)


EDITIONS = ("2015", "2018", "2021", "2024")


def editions_case(compiler, name):
    """The case's error in every edition: the same message and the same spans."""
    source = os.path.join(CASES, "errors", name + ".rs")
    message, start, end = error_header(source)
    with open(source) as f:
        text = f.read()
    if USE_LINE not in text:
        raise Failure(f"{source} lacks the line {USE_LINE}")
    problems = []
    seen = {}
    for edition in EDITIONS:
        work = os.path.join(compiler.work, name, edition)
        os.makedirs(work, exist_ok=True)
        edition_source = os.path.join(work, name + ".rs")
        with open(edition_source, "w") as f:
            f.write(text.replace(USE_LINE, USE_LINE_2015) if edition == "2015" else text)
        error, failed = only_error(compiler, edition_source, work, edition)
        if failed:
            problems += [f"edition {edition}: {p}" for p in failed]
            continue
        problems += [f"edition {edition}: {p}" for p in header_problems(error, message, start, end)]
        seen[edition] = (error["message"], tuple(sorted(
            (s["line_start"], s["column_start"], s["line_end"], s["column_end"], s["is_primary"])
            for s in error["spans"])))
    if len(set(seen.values())) > 1:
        problems.append("message or spans differ between editions: " + repr(seen))
    return problems


def run_all(folder, cases, function):
    """Runs `function(case)` for every (name, case) of `cases`, four at a time, and reports
    each as `folder/name`; fails when any has problems."""
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = [(name, pool.submit(function, case)) for name, case in cases]
        for name, future in results:
            try:
                problems = future.result()
            except Failure as e:
                problems = [str(e)]
            if problems:
                failed += 1
                print(f"FAIL {folder}/{name}")
                for p in problems:
                    print("  " + p.replace("\n", "\n  "))
            else:
                print(f"ok   {folder}/{name}")
    if failed:
        raise Failure(f"{failed} of {len(results)} {folder} cases failed")


def run_cases(compiler, folder, function):
    names = case_names(os.path.join(CASES, folder))
    run_all(folder, [(name, name) for name in names], lambda name: function(compiler, name))


# Literal texts: every kind, then texts that the compiler's lexer flags (and still hands to the
# attribute) or that its parser refuses later.
LITERALS = (
    "1", "1u8", "0x_ff_u64", "1.5", "1e3f32", "1.", "'a'", "b'a'", "'\\u{10ffff}'",
    '"s"', 'r#"raw"#', 'b"bytes"', 'br"raw"', 'c"c"', 'cr"raw"',
    "2.5e", "1e", "1e+", "0b102", "0o9", "0x", "0b", "1u7", "1.0f7", "1.0e5x", "'ab'", "b'ab'",
    "b'\\xff'", '"\\q"', "'\\u{110000}'", "'\\x80'", 'b"\\u{41}"', 'c"\\0"',
    '"\\u{d800}"',
)
LITERAL_CASE = """use quarvex_macros::corresponds;
#[corresponds(xq_open)]
pub fn open() {
    let _ = LITERAL;
}
pub fn caller() {
    open()
}
"""


def build_identity(compiler):
    """The attribute that gives the item back untouched, built by the compiler under test."""
    out = os.path.join(compiler.work, "identity")
    os.makedirs(out, exist_ok=True)
    library = os.path.join(out, "libquarvex_macros.so")
    source = os.path.join(HERE, "..", "..", "bench", "identity", "lib.rs")
    result = run([compiler.rustc, "--edition", "2021", "--crate-type", "proc-macro",
                  "--crate-name", "quarvex_macros", "-o", library, source])
    if result.returncode != 0:
        raise Failure(f"building the identity attribute failed:\n{result.stderr}")
    return library


def error_rows(compiler, source, out_dir, plugin):
    """(message, primary start) of every error of compiling `source` against `plugin`."""
    result = run([compiler.rustc, "--edition", "2021", "--extern", f"quarvex_macros={plugin}",
                  "-L", f"dependency={os.path.dirname(plugin)}", "--crate-type", "lib",
                  "--crate-name", "case", "--emit=metadata", "--out-dir", out_dir,
                  "--error-format=json", source])
    rows = []
    for text in result.stderr.splitlines():
        try:
            diagnostic = json.loads(text)
        except json.JSONDecodeError:
            continue
        if diagnostic.get("level") == "error" and not diagnostic["message"].startswith(
                "aborting due to"):
            rows.append((diagnostic["message"], primary_range(diagnostic)[0]))
    return rows


def literal_case(compiler, identity, index, literal):
    work = os.path.join(compiler.work, f"literal-{index}")
    os.makedirs(work, exist_ok=True)
    source = os.path.join(work, "case.rs")
    with open(source, "w") as f:
        f.write(LITERAL_CASE.replace("LITERAL", literal))
    expected = error_rows(compiler, source, work, identity)
    got = error_rows(compiler, source, work, compiler.plugin)
    problems = []
    for message, _ in got:
        if "panicked" in message or "cannot find function" in message:
            problems.append(f"{literal}: {message}")
    if got != expected:
        problems.append(f"{literal}: errors {got}, through the identity attribute {expected}")
    return problems


def group_literals(compiler):
    identity = build_identity(compiler)
    run_all("literals", [(literal, (i, literal)) for i, literal in enumerate(LITERALS)],
            lambda case: literal_case(compiler, identity, *case))


def build_example(compiler):
    out = os.path.join(compiler.work, "out")
    os.makedirs(out, exist_ok=True)
    steps = [
        [compiler.rustc, *compiler.common(), "--crate-type", "rlib", "--crate-name", "xq",
         "--out-dir", out, os.path.join(EXAMPLE, "lib.rs")],
        [compiler.rustc, *compiler.common(), "--crate-name", "xq_demo", "--extern",
         f"xq={os.path.join(out, 'libxq.rlib')}", "-o", os.path.join(out, "xq-demo"),
         os.path.join(EXAMPLE, "main.rs")],
    ]
    for cmd in steps:
        result = run(cmd)
        if result.returncode != 0:
            raise Failure(f"{' '.join(cmd)} failed:\n{result.stderr}")
    return out


def group_expand(compiler):
    run_cases(compiler, "expand", expand_case)


def group_errors(compiler):
    run_cases(compiler, "errors", errors_case)


def group_editions(compiler):
    run_cases(compiler, "errors", editions_case)


def group_program(compiler):
    out = build_example(compiler)
    result = run([os.path.join(out, "xq-demo")])
    with open(os.path.join(CASES, "program", "xq.stdout")) as f:
        expected = f.read()
    if result.returncode != 0 or result.stdout != expected:
        diff = difflib.unified_diff(expected.splitlines(), result.stdout.splitlines(),
                                    "expected", "printed", lineterm="")
        raise Failure(f"xq-demo exited {result.returncode}:\n" + "\n".join(diff))
    print("ok   program/xq-demo")


def render_docs(compiler, crate, source):
    """Runs rustdoc on one crate; returns its output folder."""
    doc = os.path.join(compiler.work, "doc-" + crate)
    shutil.rmtree(doc, ignore_errors=True)
    result = run([compiler.rustdoc, *compiler.common(), "--crate-name", crate, "-o", doc,
                  source])
    if result.returncode != 0:
        raise Failure(f"rustdoc failed on {source}:\n{result.stderr}")
    return doc


def search_index(doc):
    """The search index's text without the descriptions (which mention the C names too) and
    without the root file of newer formats (whose keys include the word `type`)."""
    index = ""
    for root, _dirs, files in os.walk(doc):
        for f in files:
            rel = os.path.relpath(os.path.join(root, f), doc)
            if ("search" in rel and "desc" not in rel and not rel.startswith("static.files")
                    and f != "root.js"):
                with open(os.path.join(root, f), encoding="utf-8", errors="replace") as fh:
                    index += fh.read()
    return index


def docs_problems(compiler, doc, crate, links, aliases, absent=()):
    def page(name):
        with open(os.path.join(doc, crate, name), encoding="utf-8") as f:
            return f.read()

    def link(native):
        return rendered_doc_line(native, compiler.base_url)

    problems = []
    for where, native in links:
        if link(native) not in page(where):
            problems.append(f"{crate}/{where} has no manual-page link for {native}")
    index = search_index(doc)
    if not index:
        problems.append(f"rustdoc wrote no search index for {crate}")
    for alias in aliases:
        # Newer index formats pack names with length prefixes, so no word boundaries.
        if alias not in index:
            problems.append(f"the search index of {crate} lacks the alias {alias}")
    for text in absent:
        if text in index:
            problems.append(f"the search index of {crate} holds {text}")
    return problems


def group_docs(compiler):
    if not compiler.rustdoc:
        raise Skip(f"no rustdoc next to {compiler.rustc}")
    doc = render_docs(compiler, "xq", os.path.join(EXAMPLE, "lib.rs"))
    # The aliases are C names that no item of the crate carries (`toupper` would match the
    # normalised name of `to_upper`).
    problems = docs_problems(
        compiler, doc, "xq",
        (("fn.length.html", "strlen"), ("fn.process_id.html", "getpid"),
         ("struct.Text.html", "atoi"), ("struct.Text.html", "toupper")),
        ("getpid", "atoi", "labs", "strlen"))
    # A raw native name links to its page and is indexed without `r#`.
    raw = render_docs(compiler, "raw_identifier",
                      os.path.join(CASES, "docs", "raw_identifier.rs"))
    problems += docs_problems(compiler, raw, "raw_identifier", (("fn.kind.html", "type"),),
                              ("type",), ("r#type",))
    if problems:
        raise Failure("\n".join(problems))
    print(f"ok   docs ({os.path.join(doc, 'xq', 'index.html')}, "
          f"{os.path.join(raw, 'raw_identifier', 'fn.kind.html')})")


GROUPS = {"expand": group_expand, "errors": group_errors, "editions": group_editions,
          "literals": group_literals, "program": group_program, "docs": group_docs}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=GROUPS)
    parser.add_argument("--skip")
    parser.add_argument("--rustc")
    parser.add_argument("--rustdoc", default="")
    parser.add_argument("--plugin")
    parser.add_argument("--work")
    parser.add_argument("--docs-base-url", default="https://docs.example.org")
    args = parser.parse_args()

    def body():
        if args.skip:
            raise Skip(args.skip)
        os.makedirs(args.work, exist_ok=True)
        GROUPS[args.group](Compiler(args))
        return 0

    return exit_status(body)


if __name__ == "__main__":
    sys.exit(main())
