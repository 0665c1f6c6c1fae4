#!/usr/bin/env python3
"""Times quarvex-coverage on a binding of N wrappers (bench/gen_crate.py, the compile-time
benchmark's crate) against a library of M functions: an ELF shared library built here with
the system cc, and the same names as a name list. Prints a Markdown section; --results puts
it into RESULTS.md in place of the previous one.

    coverage.py TOOL [--wrappers N] [--symbols M] [--runs R] [--work DIR] [--results FILE]"""

import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_crate  # noqa: E402

HEADING = "## quarvex-coverage"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def library(work, name, functions):
    """A shared library defining `functions`, and the same names as a name list."""
    source = write(os.path.join(work, name + ".c"),
                   "".join(f"int {f}(void) {{ return {i}; }}\n" for i, f in enumerate(functions)))
    so = os.path.join(work, f"lib{name}.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O0", "-o", so, source], check=True, timeout=600)
    names = write(os.path.join(work, name + ".names"), "\n".join(functions) + "\n")
    return so, names


def timed(tool, args, crate, runs):
    """Median and best wall time in ms over `runs`, and the largest peak RSS in MB so far."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        p = subprocess.run([tool, "--json"] + args + [crate], capture_output=True, timeout=600)
        times.append((time.perf_counter() - start) * 1000)
        if p.returncode == 2:
            sys.exit(p.stderr.decode())
    rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    return statistics.median(times), min(times), rss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("--wrappers", type=int, default=5000)
    parser.add_argument("--symbols", type=int, default=5000)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--work", default="/tmp/quarvex-coverage-bench")
    parser.add_argument("--results", help="RESULTS.md to update")
    args = parser.parse_args()

    text = gen_crate.generate(args.wrappers, True)
    one_file = os.path.join(args.work, "one_file")
    write(os.path.join(one_file, "src", "lib.rs"), text)
    # The same number of wrappers in ten files, which are read in parallel.
    ten_files = os.path.join(args.work, "ten_files")
    texts = [gen_crate.generate(args.wrappers // 10, True, seed=gen_crate.DEFAULT_SEED + i)
             for i in range(10)]
    for i, part in enumerate(texts):
        write(os.path.join(ten_files, "src", f"part{i}.rs"), part)

    def with_fill(used):
        named = sorted(set(re.findall(r"#\[corresponds\((\w+)\)\]", used)))
        return named + [f"xq_more_{i}" for i in range(max(0, args.symbols - len(named)))]

    named = with_fill(text)
    one_so, one_names = library(args.work, "one_file", named)
    ten_so, _ = library(args.work, "ten_files", with_fill("".join(texts)))
    # No name exported: every wrapper's name is looked up among all functions for suggestions.
    _, unknown_names = library(args.work, "unknown", [f"zq_other_{i}" for i in range(args.symbols)])

    rows = []
    for label, lib, crate, extra in (
            ("one file, shared library (.so)", one_so, one_file, []),
            ("one file, name list", one_names, one_file, []),
            ("ten files, shared library, a thread per core", ten_so, ten_files, []),
            ("ten files, shared library, `--jobs 1`", ten_so, ten_files, ["--jobs", "1"]),
            ("one file, no name exported (suggestions for every wrapper)", unknown_names,
             one_file, [])):
        median, best, rss = timed(args.tool, extra + ["--lib", lib], crate, args.runs)
        rows.append(f"| {label} | {median:.0f} | {best:.0f} | {rss:.0f} |")

    machine = os.uname()
    section = "\n".join([
        HEADING, "",
        f"Reproduce: `bench/coverage.py build/bin/quarvex-coverage --wrappers {args.wrappers} "
        f"--symbols {args.symbols} --runs {args.runs} --results bench/RESULTS.md`", "",
        f"- Date: {time.strftime('%Y-%m-%d %H:%M')}; {os.cpu_count()} cores, "
        f"{machine.sysname} {machine.release}; load average before: "
        f"{' '.join(f'{x:.1f}' for x in os.getloadavg())}",
        f"- Crate: `bench/gen_crate.py` seed {gen_crate.DEFAULT_SEED}, {args.wrappers} wrappers "
        f"({len(text) // 1024} KiB of source), every name distinct; library: "
        f"{args.symbols} functions (the names used, then others), built with `cc -shared`",
        f"- Runs: {args.runs} runs of `quarvex-coverage --json` each, the whole process "
        "(reading, every wrapper expanded through the simulated compiler, the report); "
        "wall time in ms; peak RSS: the largest of the runs so far", "",
        "| library | median ms | best ms | peak RSS MB |", "|---|---|---|---|", *rows, ""])
    print(section)
    if args.results:
        with open(args.results, encoding="utf-8") as f:
            old = f.read()
        start = old.find(HEADING + "\n")
        if start == -1:
            notes = old.find("\n## Notes\n")
            new = old[:notes + 1] + section + "\n" + old[notes + 1:] if notes != -1 else \
                old.rstrip("\n") + "\n\n" + section
        else:
            end = old.find("\n## ", start + len(HEADING))
            new = old[:start] + section + ("\n" + old[end + 1:] if end != -1 else "")
        with open(args.results, "w", encoding="utf-8") as f:
            f.write(new)


if __name__ == "__main__":
    main()
