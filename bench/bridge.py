"""Bridge cost per function shape through the simulated compiler: round trips and bytes
(quarvex-bridge-cost), and instructions per expansion under callgrind.

Instructions are the difference between two runs of different lengths, divided by the
difference in expansions, so start-up and the first call drop out and the figure is the
same from run to run. Three regions are counted: the whole expansion through the simulated
compiler, the plug-in alone (its run function minus the requests it sends) and the
simulated compiler's serving of those requests."""

import os
import re
import shutil

from toolchain import BenchError, run_checked

REGIONS = {
    "total": ["*expand_repeatedly*"],
    "plugin": ["quarvex_run_*", "*dispatch_thunk*"],
    "server": ["*dispatch_thunk*"],
}
SHORT_RUN, LONG_RUN = 50, 150
# Where the plug-in's own instructions go, by the function's name (first match wins).
BUCKETS = [
    ("parser (quarvex::syntax)", re.compile(r"^quarvex::syntax::")),
    ("token model and bridge client (quarvex::host)", re.compile(r"^quarvex::host::")),
    ("expansion and run function", re.compile(r"^quarvex::|^quarvex_run_")),
    ("allocation", re.compile(r"malloc|free|^operator new|^operator delete|realloc")),
    ("memcpy, memcmp, strings", re.compile(r"mem(cpy|move|cmp|set)|str[a-z]*\(|basic_string")),
]
ANNOTATE_LINE = re.compile(r"^\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*)$")


def traffic(bridge_cost, samples_dir):
    files = sorted(os.path.join(samples_dir, f) for f in os.listdir(samples_dir)
                   if f.endswith(".rs"))
    lines = run_checked([bridge_cost, *files], "quarvex-bridge-cost").splitlines()
    header = lines[0].split("\t")
    rows = []
    for line in lines[1:]:
        row = dict(zip(header, line.split("\t")))
        for key in ("source_bytes", "round_trips", "request_bytes", "reply_bytes"):
            row[key] = int(row[key])
        row["methods"] = dict((name, int(count)) for name, count in
                              (item.split("=") for item in row["methods"].split(",") if item))
        rows.append(row)
    return rows


def callgrind_total(out_file):
    with open(out_file, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith(("totals:", "summary:")):
                return int(line.split()[1])
    raise BenchError(f"no totals in {out_file}")


def callgrind_run(bridge_cost, sample, family, repeat, toggles, out_file):
    cmd = ["valgrind", "--tool=callgrind", "--collect-atstart=no",
           *[f"--toggle-collect={t}" for t in toggles], f"--callgrind-out-file={out_file}",
           bridge_cost, "--repeat", str(repeat), "--family", family, sample]
    run_checked(cmd, "callgrind")
    return callgrind_total(out_file)


def instructions(bridge_cost, sample, family, work):
    """{region: instructions per expansion}, and the callgrind file of the plug-in region."""
    os.makedirs(work, exist_ok=True)
    stem = os.path.splitext(os.path.basename(sample))[0]
    out = {}
    for region, toggles in REGIONS.items():
        files = [os.path.join(work, f"{stem}.{family}.{region}.{k}.out")
                 for k in (SHORT_RUN, LONG_RUN)]
        short = callgrind_run(bridge_cost, sample, family, SHORT_RUN, toggles, files[0])
        long = callgrind_run(bridge_cost, sample, family, LONG_RUN, toggles, files[1])
        out[region] = round((long - short) / (LONG_RUN - SHORT_RUN))
    return out, os.path.join(work, f"{stem}.{family}.plugin.{LONG_RUN}.out")


def function_name(location):
    """`file:function [object]` of callgrind_annotate, reduced to the function."""
    location = re.sub(r" \[[^\]]*\]$", "", location)
    parts = re.split(r"(?<!:):(?!:)", location, maxsplit=1)
    return parts[1] if len(parts) == 2 else location


def plugin_profile(callgrind_file, top=8):
    """Where the plug-in's own instructions go: [(bucket, share)] and the `top` functions
    [(name, share)] by exclusive cost, largest first; empty without callgrind_annotate."""
    if shutil.which("callgrind_annotate") is None:
        return [], []
    text = run_checked(["callgrind_annotate", "--threshold=100", callgrind_file],
                       "callgrind_annotate")
    costs = []
    for line in text.splitlines():
        match = ANNOTATE_LINE.match(line)
        if match and "PROGRAM TOTALS" not in line:
            costs.append((function_name(match.group(2)), int(match.group(1).replace(",", ""))))
    total = sum(cost for _, cost in costs)
    if not total:
        return [], []
    sums = {}
    for name, cost in costs:
        bucket = next((label for label, pattern in BUCKETS if pattern.search(name)), "other")
        sums[bucket] = sums.get(bucket, 0) + cost
    buckets = sorted(((b, c / total) for b, c in sums.items()), key=lambda x: -x[1])
    functions = [(short_name(name), cost / total)
                 for name, cost in sorted(costs, key=lambda x: -x[1])[:top]]
    return buckets, functions


def short_name(name):
    """A function's name without its parameter list, for a table."""
    name = name.replace("(anonymous namespace)", "{anonymous}")
    depth = 0
    for i, ch in enumerate(name):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0 and i > 0:
            return name[:i]
    return name
