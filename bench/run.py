#!/usr/bin/env python3
"""What `#[corresponds]` adds to a build, against the floor of an identity attribute.

    bench/run.py [--results bench/RESULTS.md]       rustc 1.85.0 and 1.95.0, N 1000..20000
    bench/run.py --smoke --compiler host=RUSTC --plugin host=SO --bridge-cost BIN

For each compiler it builds the library (from a commit, default HEAD, exported with git
archive) and the identity attribute, generates the crates, and times
`rustc --emit=metadata` of (a) the crate without the attribute, (b) with the identity
attribute, (c) with the library: a warm-up round, then interleaved rounds a, b, c; at one
size also (d) with the walk attribute, which reads every token and changes nothing, (e) with
the prepend attribute, which emits the library's output attributes unread, and (f) with the
printed attribute, which reads the item as text and emits the same output. Then the
bridge cost per function shape through the simulated compiler, with callgrind when valgrind
is there. The report goes to stdout, or to --results (whose "## Notes" section is kept)."""

import argparse
import datetime
import json
import os
import platform
import shlex
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bridge  # noqa: E402
import gen_crate  # noqa: E402
import measure  # noqa: E402
import report  # noqa: E402
import toolchain  # noqa: E402
from toolchain import BenchError  # noqa: E402

DEFAULT_SIZES = [1000, 2000, 5000, 10000, 20000]
TIME = measure.TIME
SKIP = 77  # ctest's SKIP_RETURN_CODE


def parse_pairs(entries, what):
    pairs = []
    for entry in entries or []:
        name, sep, value = entry.partition("=")
        if not sep or not name or not value:
            raise BenchError(f"{what} '{entry}' is not NAME=PATH")
        pairs.append((name, value))
    return pairs


def bridge_family(release):
    parts = tuple(int(p) for p in release.split("-")[0].split(".")[:2] if p.isdigit())
    return "grouped bridge" if parts < (1, 95) else "flat bridge"


def machine_text():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            cpu = next(line.split(":", 1)[1].strip() for line in f if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    memory = ""
    try:
        with open("/proc/meminfo", encoding="utf-8") as f:
            kb = int(next(line.split()[1] for line in f if line.startswith("MemTotal")))
            memory = f", {kb / 1024 / 1024:.0f} GiB"
    except (OSError, StopIteration, ValueError):
        pass
    return f"{cpu}, {os.cpu_count()} cores{memory}, {platform.system()} {platform.release()}"


def load_average():
    return " ".join(f"{x:.1f}" for x in os.getloadavg())


def generate_crates(sizes, seed, work):
    crates = {}
    directory = os.path.join(work, "crates")
    os.makedirs(directory, exist_ok=True)
    for n in sizes:
        paths = {}
        for kind, annotated in (("plain", False), ("annotated", True)):
            path = os.path.join(directory, f"{kind}-{n}-{seed}.rs")
            if not os.path.exists(path):
                gen_crate.write(path, gen_crate.generate(n, annotated, seed))
            paths[kind] = path
        crates[n] = paths
    return crates


def time_compiler(compiler, attributes, crates, runs, warmup, diagnose_at, work):
    """`attributes`: the library and the Rust attributes of bench/ built for `compiler`."""
    out_dir = os.path.join(work, "out", compiler.name)
    os.makedirs(out_dir, exist_ok=True)
    inputs = {"a": (None, "plain"), "b": (attributes["identity"], "annotated"),
              "c": (attributes["library"], "annotated"), "d": (attributes["walk"], "annotated"),
              "e": (attributes["prepend"], "annotated"), "f": (attributes["printed"], "annotated")}
    sizes = {}
    for n, paths in sorted(crates.items()):
        variants = measure.VARIANTS + (measure.DIAGNOSTICS if n == diagnose_at else ())
        rounds = []
        for r in range(warmup + runs):
            sample = {}
            for v in variants:
                extern, kind = inputs[v]
                sample[v] = measure.compile_once(compiler, paths[kind], extern, out_dir)
            if r >= warmup:
                rounds.append(sample)
            print(f"  {compiler.name} N={n} round {r + 1}/{warmup + runs}: expand "
                  + " ".join(f"{v}={sample[v]['expand'] * 1e3:.1f}ms" for v in variants),
                  file=sys.stderr)
        sizes[n] = measure.summarise(rounds)
        sizes[n]["rounds"] = rounds
    exponent = {
        "c-a": measure.growth_exponent([(n, s["c-a"]["expand"]) for n, s in sizes.items()]),
        "b-a": measure.growth_exponent([(n, s["b-a"]["expand"]) for n, s in sizes.items()]),
        "wall c-a": measure.growth_exponent([(n, s["c-a"]["wall"]) for n, s in sizes.items()]),
    }
    lines = {key: measure.linear_fit([(n, s[key]["expand"]) for n, s in sizes.items()])
             for key in ("b-a", "c-a")}
    return {"name": compiler.name, "release": compiler.release, "version": compiler.version,
            "family": bridge_family(compiler.release), "sizes": sizes, "exponent": exponent,
            "lines": lines}


def bridge_costs(bridge_cost, seed, work, smoke, use_callgrind):
    samples = os.path.join(work, "samples")
    shutil.rmtree(samples, ignore_errors=True)
    os.makedirs(samples)
    for name, text in gen_crate.samples(seed).items():
        gen_crate.write(os.path.join(samples, f"{name}.rs"), text)
    result = {"traffic": bridge.traffic(bridge_cost, samples)}
    typical = os.path.join(samples, f"{report.TYPICAL_SHAPE}.rs")
    if smoke:
        toolchain.run_checked([bridge_cost, "--repeat", "2", typical], "quarvex-bridge-cost --repeat")
        return result
    if not use_callgrind:
        return result
    result["instructions"] = {}
    callgrind_work = os.path.join(work, "callgrind")
    for row in result["traffic"]:
        if row["family"] != "flat":
            continue
        print(f"  callgrind: {row['shape']}", file=sys.stderr)
        counts, plugin_file = bridge.instructions(
            bridge_cost, os.path.join(samples, f"{row['shape']}.rs"), "flat", callgrind_work)
        result["instructions"][row["shape"]] = counts
        if row["shape"] == report.TYPICAL_SHAPE:
            result["buckets"], result["functions"] = bridge.plugin_profile(plugin_file)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compiler", action="append", metavar="NAME=RUSTC",
                        help="a compiler to measure (default: 1.85.0 and 1.95.0)")
    parser.add_argument("--plugin", action="append", metavar="NAME=SO",
                        help="a built library for compiler NAME instead of building one")
    source = parser.add_mutually_exclusive_group()
    source.add_argument("--rev", default="HEAD", help="the commit to build (default HEAD)")
    source.add_argument("--source", help="build this source tree instead of a commit")
    parser.add_argument("--build-type", default="Release")
    parser.add_argument("--n", default=",".join(map(str, DEFAULT_SIZES)),
                        help="crate sizes, comma-separated")
    parser.add_argument("--runs", type=int, default=5, help="rounds after the warm-up (≥ 5)")
    parser.add_argument("--diagnose-at", type=int, default=report.TARGET_N,
                        help="the size at which the walk (d), prepend (e) and printed (f) "
                             "attributes are timed as well")
    parser.add_argument("--seed", type=int, default=gen_crate.DEFAULT_SEED)
    parser.add_argument("--work", default=os.path.join(toolchain.REPO, "build-bench"))
    parser.add_argument("--results", help="write the report here (keeps its ## Notes)")
    parser.add_argument("--bridge-cost", help="a built quarvex-bridge-cost")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--render", metavar="JSON",
                        help="only write the report again from the results.json of a run")
    parser.add_argument("--smoke", action="store_true",
                        help="N = 20, one round, no warm-up, no callgrind: only that it runs")
    args = parser.parse_args()

    if not os.access(TIME, os.X_OK):
        # Without it there is no peak RSS; a smoke run says so as a skip, not as a failure.
        print(f"bench/run.py: {TIME} is missing (Debian package `time`)", file=sys.stderr)
        return SKIP if args.smoke else 1
    if args.render:
        with open(args.render, encoding="utf-8") as f:
            saved = json.load(f)
        for run in saved["timings"]:
            run["sizes"] = {int(n): s for n, s in run["sizes"].items()}
        write_report(args.results, saved["meta"], saved["timings"], saved["bridge"])
        return 0
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    sizes = [20] if args.smoke else [int(n) for n in args.n.split(",")]
    runs, warmup = (1, 0) if args.smoke else (args.runs, 1)
    if not args.smoke and runs < 5:
        raise BenchError("--runs must be at least 5")

    compilers = ([toolchain.Compiler(name, toolchain.real_rustc(path))
                  for name, path in parse_pairs(args.compiler, "--compiler")]
                 or toolchain.default_compilers(work))
    plugins = dict(parse_pairs(args.plugin, "--plugin"))
    bridge_cost = args.bridge_cost
    library = "prebuilt (--plugin)"
    source_dir = None
    if any(c.name not in plugins for c in compilers):
        if args.source:
            source_dir = os.path.abspath(args.source)
            library = f"source tree {source_dir}"
        else:
            source_dir, sha = toolchain.export_revision(args.rev, work)
            library = f"commit {sha[:12]} (`{args.rev}`)"
        library += f", {args.build_type} build"

    load_before = load_average()
    built = {}
    for c in compilers:
        print(f"building for {c}", file=sys.stderr)
        attributes = {name: toolchain.build_attribute(c, name, os.path.join(work, f"rust-{c.name}"))
                      for name in ("identity", "walk", "prepend", "printed")}
        plugin = plugins.get(c.name)
        if plugin is None:
            plugin, cost = toolchain.build_library(
                source_dir, os.path.join(work, f"lib-{c.name}"), c, args.build_type)
            bridge_cost = bridge_cost or cost
        attributes["library"] = os.path.abspath(plugin)
        built[c.name] = attributes

    crates = generate_crates(sizes, args.seed, work)
    timings = []
    diagnose_at = sizes[0] if args.smoke else args.diagnose_at
    for c in compilers:
        timings.append(time_compiler(c, built[c.name], crates, runs, warmup, diagnose_at, work))

    costs = None
    if bridge_cost:
        use_callgrind = not args.no_callgrind and shutil.which("valgrind") is not None
        costs = bridge_costs(os.path.abspath(bridge_cost), args.seed, work, args.smoke,
                             use_callgrind)

    meta = {
        "command": "bench/run.py " + " ".join(shlex.quote(a) for a in sys.argv[1:]),
        "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
        "machine": machine_text(), "load_before": load_before, "load_after": load_average(),
        "library": library, "seed": args.seed, "runs": runs,
        "warmup": warmup,
    }
    with open(os.path.join(work, "results.json"), "w", encoding="utf-8") as f:
        json.dump({"meta": meta, "timings": timings, "bridge": costs}, f, indent=1)
    write_report(args.results, meta, timings, costs)
    return 0


def write_report(path, meta, timings, costs):
    """The report to `path`, keeping the notes section it has; to stdout without a path."""
    notes = ""
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            notes = report.kept_notes(f.read())
    text = report.render(meta, timings, costs, notes)
    if path:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print(f"wrote {path}", file=sys.stderr)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BenchError as error:
        print(f"bench/run.py: {error}", file=sys.stderr)
        sys.exit(1)
    except subprocess.SubprocessError as error:
        print(f"bench/run.py: {error}", file=sys.stderr)
        sys.exit(1)
