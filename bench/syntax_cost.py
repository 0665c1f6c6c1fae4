#!/usr/bin/env python3
"""The parser's own cost per input token, through the simulated compiler under callgrind.

For each sample item (`gen_crate.py --samples DIR`): the plug-in's instructions per expansion
(its run function minus the requests it sends), and of them the exclusive cost of the syntax
layer (every function named quarvex::syntax::, with what the compiler inlined into it), per
expansion and per input token (every tree of the item, a group once, at every depth). Both
are differences of two runs of different lengths, as in bridge.py, so start-up drops out.
`--before` adds the same columns for another build, for a before/after table.

  bench/syntax_cost.py BRIDGE_COST SAMPLES_DIR [--before BRIDGE_COST] [--family flat]"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bridge  # noqa: E402

SYNTAX = re.compile(r"^quarvex::syntax::")


def syntax_instructions(callgrind_file):
    text = subprocess.run(["callgrind_annotate", "--threshold=100", "--auto=no", callgrind_file],
                          capture_output=True, text=True, check=True).stdout
    total = 0
    for line in text.splitlines():
        match = bridge.ANNOTATE_LINE.match(line)
        if match and "PROGRAM TOTALS" not in line:
            if SYNTAX.search(bridge.function_name(match.group(2))):
                total += int(match.group(1).replace(",", ""))
    return total


def measure(bridge_cost, sample, family, work):
    """(tokens or None, plug-in instructions, syntax instructions) per expansion."""
    runs = {}
    tokens = None
    for k in (bridge.SHORT_RUN, bridge.LONG_RUN):
        out = os.path.join(work, f"{os.path.basename(sample)}.{k}.out")
        cmd = ["valgrind", "--tool=callgrind", "--collect-atstart=no",
               *[f"--toggle-collect={t}" for t in bridge.REGIONS["plugin"]],
               f"--callgrind-out-file={out}", bridge_cost, "--repeat", str(k), "--family",
               family, sample]
        stdout = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
        for line in stdout.splitlines():
            if line.startswith("tokens\t"):
                tokens = int(line.split("\t")[1])
        runs[k] = (bridge.callgrind_total(out), syntax_instructions(out))
    span = bridge.LONG_RUN - bridge.SHORT_RUN
    plugin = (runs[bridge.LONG_RUN][0] - runs[bridge.SHORT_RUN][0]) / span
    syntax = (runs[bridge.LONG_RUN][1] - runs[bridge.SHORT_RUN][1]) / span
    return tokens, round(plugin), round(syntax)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bridge_cost")
    parser.add_argument("samples")
    parser.add_argument("--before", help="a quarvex-bridge-cost of the build to compare with")
    parser.add_argument("--family", default="flat", choices=["flat", "grouped"])
    args = parser.parse_args()
    samples = sorted(os.path.join(args.samples, f) for f in os.listdir(args.samples)
                     if f.endswith(".rs"))
    builds = [("before", args.before)] if args.before else []
    builds.append(("after" if args.before else "now", args.bridge_cost))
    header = "| shape | tokens |"
    rule = "|---|---|"
    for name, _ in builds:
        header += f" plug-in instr. ({name}) | syntax instr. ({name}) | syntax instr./token ({name}) |"
        rule += "---|---|---|"
    print(header)
    print(rule)
    with tempfile.TemporaryDirectory() as work:
        for sample in samples:
            cells, tokens = [], None
            for _, binary in builds:
                t, plugin, syntax = measure(binary, sample, args.family, work)
                tokens = tokens or t
                cells.append((plugin, syntax))
            row = f"| {os.path.splitext(os.path.basename(sample))[0]} | {tokens} |"
            for plugin, syntax in cells:
                row += f" {plugin} | {syntax} | {syntax / tokens:.0f} |"
            print(row, flush=True)


if __name__ == "__main__":
    main()
