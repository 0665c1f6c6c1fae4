"""Timing one compile, and the statistics over many.

A compile is `rustc --crate-type lib --emit=metadata` of a generated crate under
`/usr/bin/time -v` (peak RSS), with `-Ztime-passes` in its JSON form (the compiler's own time
for `expand_crate`; RUSTC_BOOTSTRAP=1 lets a stable compiler take the -Z flag). Wall time is
taken around the whole process."""

import json
import math
import os
import re
import statistics
import subprocess
import time

from toolchain import BenchError

# a: no attribute, b: identity attribute, c: this library. The diagnostics, timed at one size
# only: d the walk attribute (reads every token), e the prepend attribute (emits the output's
# three doc attributes, reads nothing), f the printed attribute (reads the item as text and
# emits the output: the least an attribute can do that looks at the whole item).
VARIANTS = ("a", "b", "c")
DIAGNOSTICS = ("d", "e", "f")
TIME = "/usr/bin/time"
RSS_LINE = re.compile(r"Maximum resident set size \(kbytes\): (\d+)")
CPU_LINE = re.compile(r"(User|System) time \(seconds\): ([\d.]+)")
KEYS = ("wall", "cpu", "expand", "rss_kb")
TIMES = ("wall", "cpu", "expand")


def compile_once(compiler, crate, extern, out_dir):
    """{'wall': s, 'cpu': s (user + system), 'expand': s, 'rss_kb': int} of one compile."""
    cmd = [TIME, "-v", compiler.rustc, "--edition", "2021", "--crate-type", "lib",
           "--emit=metadata", "--crate-name", "bench_crate", "-Ztime-passes",
           "-Ztime-passes-format=json", "--out-dir", out_dir, crate]
    if extern:
        cmd += ["--extern", f"quarvex_macros={extern}"]
    env = dict(os.environ, RUSTC_BOOTSTRAP="1")
    start = time.perf_counter()
    proc = subprocess.run(cmd, capture_output=True, text=True, env=env)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        tail = "\n".join(proc.stderr.splitlines()[-20:])
        raise BenchError(f"compile failed ({proc.returncode}): {' '.join(cmd)}\n{tail}")
    expand = None
    for line in proc.stderr.splitlines():
        if line.startswith("time: {"):
            record = json.loads(line[len("time: "):])
            if record.get("pass") == "expand_crate":
                expand = record["time"]
    rss = RSS_LINE.search(proc.stderr)
    if expand is None or rss is None:
        raise BenchError(f"no expand_crate time or peak RSS in the output of {' '.join(cmd)}")
    cpu = sum(float(m.group(2)) for m in CPU_LINE.finditer(proc.stderr))
    return {"wall": wall, "cpu": cpu, "expand": expand, "rss_kb": int(rss.group(1))}


def median(values):
    return statistics.median(values) if values else float("nan")


def summarise(rounds):
    """Medians of one crate size from its rounds ({variant: sample} each). Overheads are the
    medians of the per-round differences: interleaving makes neighbours comparable, so slow
    drift of the machine cancels."""
    present = [v for v in (*VARIANTS, *DIAGNOSTICS) if v in rounds[0]]
    out = {}
    for v in present:
        out[v] = {key: median([r[v][key] for r in rounds]) for key in KEYS}
    differences = [("b", "a"), ("c", "a")]
    differences += [pair for v in DIAGNOSTICS if v in present for pair in ((v, "a"), ("c", v))]
    for v, base in differences:
        out[f"{v}-{base}"] = {key: median([r[v][key] - r[base][key] for r in rounds])
                              for key in TIMES}
    out["ratio"] = {key: out["c-a"][key] / out["b-a"][key] if out["b-a"][key] > 0 else float("nan")
                    for key in TIMES}
    out["c-a spread"] = interquartile_range([r["c"]["expand"] - r["a"]["expand"] for r in rounds])
    return out


def interquartile_range(values):
    if len(values) < 2:
        return 0.0
    quartiles = statistics.quantiles(values, n=4, method="inclusive")
    return quartiles[2] - quartiles[0]


def growth_exponent(points):
    """Least-squares slope of log(overhead) over log(N); None with fewer than two positive
    points."""
    pairs = [(math.log(n), math.log(y)) for n, y in points if y > 0]
    if len(pairs) < 2:
        return None
    mx = sum(x for x, _ in pairs) / len(pairs)
    my = sum(y for _, y in pairs) / len(pairs)
    sxx = sum((x - mx) ** 2 for x, _ in pairs)
    return sum((x - mx) * (y - my) for x, y in pairs) / sxx if sxx > 0 else None


def linear_fit(points):
    """(fixed, per unit) of the least-squares line through the (N, overhead) points: what an
    attribute costs once (loading the plug-in) apart from what it costs per function."""
    if len(points) < 2:
        return None
    mx = sum(n for n, _ in points) / len(points)
    my = sum(y for _, y in points) / len(points)
    sxx = sum((n - mx) ** 2 for n, _ in points)
    if sxx == 0:
        return None
    slope = sum((n - mx) * (y - my) for n, y in points) / sxx
    return my - slope * mx, slope
