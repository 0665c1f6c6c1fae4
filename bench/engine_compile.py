#!/usr/bin/env python3
"""The CPU time of compiling the Cargo package's engine (the C++ of host/, syntax/, src/, glue/).

Every `.cpp` of those folders is compiled as the build script compiles it (C++20, -DNDEBUG,
position-independent, hidden visibility, the default documentation URL), each file alone or in `--units K` units that include
them, and the user + sys time of each compiler process is summed. `--rounds R` keeps the
fastest of R compiles of each unit (the machine's load only adds time). `--profile` adds g++'s
`-ftime-report` phases summed over the units.

  bench/engine_compile.py [--opt 0] [--units K] [--rounds 3] [--jobs 4] [--cxx g++] [--profile]
      [--tree CHECKOUT]"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("host", "syntax", "src", "glue")
# `phase parsing : 1.37 ( 63%) 1.28 ( 83%) 2.68 ( 71%) 107M ( 64%)`: usr, sys, wall.
TIME_REPORT_LINE = re.compile(r"^ (\S.*?)\s+:\s+([\d.]+)(?: \(\s*\d+%\))?\s+([\d.]+)")
PROFILE_LINES = ("phase parsing", "phase lang. deferred", "phase opt and generate",
                 "preprocessing", "template instantiation", "constant expression evaluation",
                 "name lookup", "overload resolution", "TOTAL")


def engine_sources(root):
    sources = []
    for folder in FOLDERS:
        directory = os.path.join(root, folder)
        sources += [os.path.join(folder, name) for name in os.listdir(directory)
                    if name.endswith(".cpp")]
    return sorted(sources)


def units_of(sources, count):
    """`count` units of neighbouring files (every grouping must compile)."""
    if count <= 0:
        return [[source] for source in sources]
    size = -(-len(sources) // count)
    return [sources[i:i + size] for i in range(0, len(sources), size)]


def compile_unit(cxx, flags, root, unit, work, index, profile):
    """(user + sys seconds, {time-report line: usr + sys}) of one compile."""
    if len(unit) == 1:
        source = os.path.join(root, unit[0])
    else:
        source = os.path.join(work, f"unit{index}.cpp")
        with open(source, "w") as out:
            out.writelines(f'#include "{name}"\n' for name in unit)
    command = [cxx, *flags, "-I", root, "-c", source, "-o", os.path.join(work, f"unit{index}.o")]
    if profile:
        command.append("-ftime-report")
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    stderr = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"compile failed: {' '.join(command)}\n{stderr}")
    phases = {}
    for line in stderr.splitlines():
        match = TIME_REPORT_LINE.match(line)
        if match:
            name = match.group(1).strip().lstrip("|")
            phases[name] = float(match.group(2)) + float(match.group(3))
    return usage.ru_utime + usage.ru_stime, phases


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cxx", default=os.environ.get("CXX", "g++"))
    parser.add_argument("--opt", default="0", help="the -O level (0, 1, 2, 3, s)")
    parser.add_argument("--units", type=int, default=0, help="units of files; 0: each alone")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--profile", action="store_true", help="sum -ftime-report over units")
    parser.add_argument("--top", type=int, default=12, help="slowest units listed")
    parser.add_argument("--tree", default=REPOSITORY, help="the checkout to compile")
    args = parser.parse_args()

    flags = ["-std=c++20", f"-O{args.opt}", "-DNDEBUG", "-fPIC", "-fvisibility=hidden",
             "-fvisibility-inlines-hidden", '-DQUARVEX_DOCS_BASE_URL="https://docs.example.org"']
    units = units_of(engine_sources(args.tree), args.units)
    best = [None] * len(units)
    with tempfile.TemporaryDirectory() as work, ThreadPoolExecutor(args.jobs) as pool:
        for _ in range(args.rounds):
            runs = pool.map(lambda i: compile_unit(args.cxx, flags, args.tree, units[i], work,
                                                   i, args.profile), range(len(units)))
            for i, run in enumerate(runs):
                if best[i] is None or run[0] < best[i][0]:
                    best[i] = run
    total = sum(run[0] for run in best)
    print(f"{args.cxx} -O{args.opt} -DNDEBUG, {len(units)} units, fastest of {args.rounds}: "
          f"{total:.2f} s user + sys")
    order = sorted(range(len(units)), key=lambda i: -best[i][0])
    for i in order[:args.top]:
        name = units[i][0] if len(units[i]) == 1 else f"{units[i][0]} .. {units[i][-1]}"
        print(f"  {best[i][0]:6.2f}  {name}")
    if args.profile:
        print("-ftime-report, usr + sys summed over the units:")
        for line in PROFILE_LINES:
            seconds = sum(run[1].get(line, 0.0) for run in best)
            print(f"  {line:32} {seconds:6.2f}")


if __name__ == "__main__":
    main()
