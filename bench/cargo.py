#!/usr/bin/env python3
"""What the Cargo package costs its users, beside the alternatives, in one run.

    bench/cargo.py [--compiler RUSTC] [--runs 5] [--results bench/RESULTS.md] [--plugin SO]
                   [--against CRATE --against-config CONFIG]

(a) First build: a clean `cargo build` (empty target folder, fresh Cargo home, offline) of a
    small crate that depends on the package at the repository root, against compiling a syn-based
    attribute's dependencies from source with plain rustc at opt-level 0, as Cargo compiles
    build dependencies: unicode-ident, proc-macro2, quote and syn with `full`, one after the
    other (each needs the one before), from Debian's `librust-*-dev` sources under
    /usr/share/cargo/registry (syn 1). Rounds interleaved.
(b) Expansion: the compiler's `expand_crate` time of the benchmark crate (bench/gen_crate.py,
    N = 5000) through the package's proc-macro artifact from (a) and through the direct
    plug-in (--plugin, else built from this tree with CMake, Release), each minus the same
    crate without the attribute; rounds interleaved.
(c) With valgrind: the instructions of the whole compile of a small benchmark crate (N = 300,
    callgrind), which other load on the machine does not disturb: the crate without the
    attribute, with the direct plug-in, with the package's artifact.
(d) With --against: the same user crate on another attribute crate that exports `corresponds`
    (one built on syn 2, kept outside this repository with its dependencies; CONFIG is the
    Cargo configuration that finds them offline, copied into each fresh Cargo home): the clean
    `cargo build` under `taskset -c 0,1` and on all cores (wall, and the CPU of Cargo and every
    process under it), the expansion at Cargo's defaults (`expand_crate` at N, through each
    artifact of a dev build) and the edit loop (a user crate of the benchmark's N functions
    touched, then `cargo build`).
The figures go to stdout, or into the "## Cargo package" section of --results."""

import argparse
import datetime
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "cargo"))
import gen_crate  # noqa: E402
import measure  # noqa: E402
import offline_registry  # noqa: E402
import toolchain  # noqa: E402
from toolchain import BenchError  # noqa: E402

HEADING = "## Cargo package"
PACKAGE_DIR = toolchain.REPO
DEBIAN_REGISTRY = "/usr/share/cargo/registry"
# The syn-based attribute's dependencies in build order: crate, features.
SYN_CHAIN = [("unicode-ident", []), ("proc-macro2", ["proc-macro"]), ("quote", ["proc-macro"]),
             ("syn", ["full", "derive", "parsing", "printing", "clone-impls", "proc-macro"])]

USER_MANIFEST = """[package]
name = "bench_user"
version = "0.1.0"
edition = "2021"

[dependencies]
quarvex_macros = {dependency}
"""
USER_LIB = """use quarvex_macros::corresponds;

/// Opens a descriptor.
#[corresponds(xq_open)]
pub fn open(fd: i32) -> Option<i32> {
    (fd >= 0).then_some(fd)
}
"""


def cargo_build(cargo, rustc, project, work, clean=True, config=None, cores=None):
    """(wall s, CPU s of Cargo and everything under it) of one `cargo build`, from an empty
    target folder and Cargo home when `clean`, on the CPUs `cores` (a taskset list) if given."""
    target = os.path.join(work, "target")
    home = os.path.join(work, "cargo-home")
    if clean:
        for folder in (target, home):
            shutil.rmtree(folder, ignore_errors=True)
        if config:
            os.makedirs(home)
            shutil.copy(config, os.path.join(home, "config.toml"))
        else:
            # The build dependency (cc) from Debian's crate registry, offline.
            offline_registry.make_cargo_home(home)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("CARGO", "RUSTC", "RUSTFLAGS", "QUARVEX_", "RUSTUP_TOOLCHAIN"))}
    env.update(CARGO_TARGET_DIR=target, CARGO_HOME=home, RUSTC=rustc)
    cmd = [cargo, "build", "--offline"]
    if cores:
        cmd = ["taskset", "-c", cores] + cmd
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=project, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    stderr = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise BenchError(f"cargo build of {project} failed:\n{stderr[-4000:]}")
    return wall, usage.ru_utime + usage.ru_stime


def proc_macro_artifact(work, crate):
    [artifact] = glob.glob(os.path.join(work, "target", "debug", "deps", f"lib{crate}-*.so"))
    return artifact


def clean_cargo_build(cargo, rustc, project, work):
    """Wall seconds of one clean build, and the package's proc-macro artifact."""
    wall, _ = cargo_build(cargo, rustc, project, work)
    return wall, proc_macro_artifact(work, "quarvex_macros")


def write_user_crate(project, dependency, source=None):
    """A user crate of one function, or of the file `source`."""
    os.makedirs(os.path.join(project, "src"), exist_ok=True)
    with open(os.path.join(project, "Cargo.toml"), "w") as f:
        f.write(USER_MANIFEST.format(dependency=dependency))
    if source:
        shutil.copy(source, os.path.join(project, "src", "lib.rs"))
    else:
        with open(os.path.join(project, "src", "lib.rs"), "w") as f:
            f.write(USER_LIB)


def benchmark_crates(crates, n):
    """{'plain': path, 'annotated': path} of the benchmark crate with N functions."""
    os.makedirs(crates, exist_ok=True)
    paths = {}
    for kind, annotated in (("plain", False), ("annotated", True)):
        paths[kind] = os.path.join(crates, f"{kind}-{n}.rs")
        if not os.path.exists(paths[kind]):
            gen_crate.write(paths[kind], gen_crate.generate(n, annotated))
    return paths


def crate_name(folder):
    with open(os.path.join(folder, "Cargo.toml"), encoding="utf-8") as f:
        m = re.search(r'^name\s*=\s*"([^"]+)"', f.read(), re.M)
    if not m:
        raise BenchError(f"no package name in {folder}/Cargo.toml")
    return m.group(1)


def compare_builds(args, compiler, work, crates_n, plain_n):
    """Section (d): the user crate on the package and on the crate of --against."""
    against = os.path.abspath(args.against)
    name = crate_name(against)
    package_config = os.path.abspath(args.package_config) if args.package_config else None
    package = os.path.abspath(args.package)
    sides = {"ours": (f'{{ path = "{package}" }}', package_config, "quarvex_macros"),
             "theirs": (f'{{ path = "{against}", package = "{name}" }}',
                        os.path.abspath(args.against_config), name.replace("-", "_"))}
    for side, (dependency, _, _) in sides.items():
        write_user_crate(os.path.join(work, f"user-{side}"), dependency)
        write_user_crate(os.path.join(work, f"user-{side}-n"), dependency, crates_n)
    two = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])
    figures = {(side, what): [] for side in sides
               for what in ("two wall", "two cpu", "all wall", "all cpu", "edit", "expand")}
    out_dir = os.path.join(work, "out-d")
    os.makedirs(out_dir, exist_ok=True)
    for round_index in range(args.runs + 1):
        plain = measure.compile_once(compiler, plain_n, None, out_dir)["expand"]
        for side, (_, config, crate) in sides.items():
            project = os.path.join(work, f"user-{side}")
            side_work = os.path.join(work, f"d-{side}")
            two_wall, two_cpu = cargo_build(args.cargo, compiler.rustc, project, side_work,
                                            config=config, cores=two)
            all_wall, all_cpu = cargo_build(args.cargo, compiler.rustc, project, side_work,
                                            config=config)
            # The edit loop on the benchmark crate, its dependencies built.
            big = os.path.join(work, f"user-{side}-n")
            cargo_build(args.cargo, compiler.rustc, big, side_work, clean=False)
            os.utime(os.path.join(big, "src", "lib.rs"))
            edit, _ = cargo_build(args.cargo, compiler.rustc, big, side_work, clean=False)
            artifact = proc_macro_artifact(side_work, crate)
            expand = measure.compile_once(compiler, crates_n, artifact, out_dir)["expand"] - plain
            print(f"  round {round_index} {side}: clean {two_wall:.2f} s on two cores, "
                  f"{all_wall:.2f} s on all; edit {edit:.2f} s; expansion {expand:.3f} s",
                  file=sys.stderr)
            if round_index > 0:
                for what, value in (("two wall", two_wall), ("two cpu", two_cpu),
                                    ("all wall", all_wall), ("all cpu", all_cpu),
                                    ("edit", edit), ("expand", expand)):
                    figures[(side, what)].append(value)
    rows = [("clean build, `taskset -c " + two + "`, wall s", "two wall", "≤ 1.2"),
            ("clean build, `taskset -c " + two + "`, CPU s", "two cpu", ""),
            ("clean build, all cores, wall s", "all wall", "≤ 0.8"),
            ("clean build, all cores, CPU s", "all cpu", ""),
            (f"expansion at N = {args.n} (`expand_crate` over the plain crate), s", "expand",
             "≤ 0.35"),
            (f"edit loop (the crate of N = {args.n} touched, `cargo build`), wall s", "edit",
             "≤ 0.7")]
    lines = [f"(d) The user crate on the package and on `{name}` (a syn-based attribute built by "
             f"Cargo at its defaults; {args.runs} rounds after a warm-up, interleaved; min and "
             "median):", "",
             "| figure | ours min | ours median | theirs min | theirs median | ours / theirs "
             "(medians) | target |", "|---|---|---|---|---|---|---|"]
    for label, what, target in rows:
        ours, theirs = figures[("ours", what)], figures[("theirs", what)]
        ratio = statistics.median(ours) / statistics.median(theirs)
        lines.append(f"| {label} | {min(ours):.3f} | {statistics.median(ours):.3f} | "
                     f"{min(theirs):.3f} | {statistics.median(theirs):.3f} | {ratio:.2f} | "
                     f"{target} |")
    return lines + [""]


def crate_source(root, name):
    """(folder, edition) of `name` under `root` (a folder NAME or NAME-VERSION)."""
    found = sorted(glob.glob(os.path.join(root, name)) + glob.glob(os.path.join(root, f"{name}-*")))
    found = [f for f in found if os.path.isfile(os.path.join(f, "src", "lib.rs")) and
             re.fullmatch(re.escape(name) + r"(-[0-9][\w.+-]*)?", os.path.basename(f))]
    if not found:
        raise BenchError(f"no sources of {name} under {root}")
    folder = found[-1]
    with open(os.path.join(folder, "Cargo.toml"), encoding="utf-8") as f:
        m = re.search(r'^edition\s*=\s*"(\d+)"', f.read(), re.M)
    return folder, (m.group(1) if m else "2015")


def version_of(folder):
    with open(os.path.join(folder, "Cargo.toml"), encoding="utf-8") as f:
        m = re.search(r'^version\s*=\s*"([^"]+)"', f.read(), re.M)
    return m.group(1) if m else "?"


def syn_chain_build(rustc, root, out):
    """Wall seconds of compiling the four crates one after the other."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    externs = []
    start = time.perf_counter()
    for name, features in SYN_CHAIN:
        folder, edition = crate_source(root, name)
        crate = name.replace("-", "_")
        cmd = [rustc, "--edition", edition, "--crate-type", "lib", "--crate-name", crate,
               "-C", "opt-level=0", "-C", "embed-bitcode=no", "-C", "debuginfo=0",
               "--cap-lints", "allow", "--out-dir", out, "-L", f"dependency={out}"]
        for feature in features:
            cmd += ["--cfg", f'feature="{feature}"']
        if name == "proc-macro2":
            cmd += ["--cfg", "use_proc_macro", "--cfg", "wrap_proc_macro"]  # its build script's, on stable
        for dep in externs:
            cmd += ["--extern", f"{dep}={os.path.join(out, f'lib{dep}.rlib')}"]
        cmd.append(os.path.join(folder, "src", "lib.rs"))
        proc = subprocess.run(cmd, capture_output=True, text=True)
        if proc.returncode != 0:
            raise BenchError(f"compiling {folder} failed:\n{proc.stderr[-4000:]}")
        externs.append(crate)
    return time.perf_counter() - start


def instructions(rustc, crate, extern, out):
    """Instructions of one compile under callgrind."""
    cmd = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", rustc, "--edition",
           "2021", "--crate-type", "lib", "--emit=metadata", "--crate-name", "bench_crate",
           "-o", out + ".rmeta", crate]
    if extern:
        cmd += ["--extern", f"quarvex_macros={extern}"]
    return subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def total_instructions(process, out):
    _, stderr = process.communicate()
    if process.returncode != 0:
        raise BenchError(f"callgrind failed:\n{stderr[-3000:]}")
    with open(out, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise BenchError(f"no instruction total in {out}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compiler", default="rustc", help="the rustc (default: on PATH)")
    parser.add_argument("--cargo", default="cargo")
    parser.add_argument("--plugin", help="a built direct plug-in for that compiler")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--n", type=int, default=5000)
    parser.add_argument("--work", default=os.path.join(toolchain.REPO, "build-bench-cargo"))
    parser.add_argument("--results")
    parser.add_argument("--against", help="an attribute crate outside this repository that "
                        "exports `corresponds`, for section (d)")
    parser.add_argument("--against-config", help="the Cargo configuration its dependencies "
                        "need offline (source replacement)")
    parser.add_argument("--package-config", help="a Cargo configuration for the package's own "
                        "builds in (d), when its build dependencies need one offline")
    parser.add_argument("--package", default=PACKAGE_DIR, help="the package's checkout for (d) "
                        "(default: this one)")
    parser.add_argument("--only-against", action="store_true", help="section (d) alone, to "
                        "stdout")
    args = parser.parse_args()
    if args.against and not args.against_config:
        parser.error("--against needs --against-config")

    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    compiler = toolchain.Compiler("host", toolchain.real_rustc(args.compiler))
    if args.only_against:
        if not args.against:
            parser.error("--only-against needs --against")
        paths = benchmark_crates(os.path.join(work, "crates"), args.n)
        print("\n".join(compare_builds(args, compiler, work, paths["annotated"], paths["plain"])))
        return 0
    project = os.path.join(work, "user")
    write_user_crate(project, f'{{ path = "{PACKAGE_DIR}" }}')
    chains = []
    if os.path.isdir(os.path.join(DEBIAN_REGISTRY)):
        chains.append(("Debian " + ", ".join(
            f"{n} {version_of(crate_source(DEBIAN_REGISTRY, n)[0])}" for n, _ in SYN_CHAIN),
            DEBIAN_REGISTRY))

    load_before = " ".join(f"{x:.1f}" for x in os.getloadavg())
    # (a): one warm-up round (file caches), then interleaved rounds.
    clean = {"ours": []}
    for label, _ in chains:
        clean[label] = []
    artifact = None
    for round_index in range(args.runs + 1):
        wall, artifact = clean_cargo_build(args.cargo, compiler.rustc, project, work)
        walls = {"ours": wall}
        for label, root in chains:
            walls[label] = syn_chain_build(compiler.rustc, root, os.path.join(work, "syn-out"))
        print("  clean build round " + str(round_index) + ": " +
              ", ".join(f"{k} {v:.2f} s" for k, v in walls.items()), file=sys.stderr)
        if round_index > 0:
            for k, v in walls.items():
                clean[k].append(v)

    # (b)
    plugin = args.plugin
    if plugin is None:
        plugin, _ = toolchain.build_library(toolchain.REPO, os.path.join(work, "lib"), compiler,
                                            "Release")
    crates = os.path.join(work, "crates")
    paths = benchmark_crates(crates, args.n)
    out_dir = os.path.join(work, "out")
    os.makedirs(out_dir, exist_ok=True)
    inputs = {"a": (None, "plain"), "plugin": (plugin, "annotated"),
              "glue": (artifact, "annotated")}
    expand = {k: [] for k in inputs}
    for round_index in range(args.runs + 1):
        for key, (extern, kind) in inputs.items():
            result = measure.compile_once(compiler, paths[kind], extern, out_dir)
            if round_index > 0:
                expand[key].append(result["expand"])
    counted = None
    if shutil.which("valgrind"):
        small = {}
        for kind, annotated in (("plain", False), ("annotated", True)):
            small[kind] = os.path.join(crates, f"{kind}-300.rs")
            gen_crate.write(small[kind], gen_crate.generate(300, annotated))
        runs = {key: (os.path.join(work, f"callgrind.{key}.out"), extern, kind)
                for key, (extern, kind) in inputs.items()}
        started = {key: instructions(compiler.rustc, small[kind], extern, out)
                   for key, (out, extern, kind) in runs.items()}
        counted = {key: total_instructions(started[key], runs[key][0]) for key in runs}

    plugin_over = [p - a for p, a in zip(expand["plugin"], expand["a"])]
    glue_over = [g - a for g, a in zip(expand["glue"], expand["a"])]
    ratios = [g / p for g, p in zip(glue_over, plugin_over) if p > 0]

    median = statistics.median
    ours = median(clean["ours"])
    lines = [HEADING, "",
             "Reproduce: `bench/cargo.py --runs 5 --results bench/RESULTS.md`", "",
             f"- Date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}, "
             f"`{compiler.version}`, load average before / after: {load_before} / "
             + " ".join(f"{x:.1f}" for x in os.getloadavg()),
             f"- {args.runs} rounds after a warm-up, interleaved; medians.", "",
             "(a) First build, wall seconds: a clean `cargo build` of a one-function crate that "
             "depends on the package (build script, the engine's C++, the glue, the crate), "
             "against plain rustc at opt-level 0 compiling a syn-based attribute's "
             "dependencies one after the other (unicode-ident, proc-macro2, quote, syn with "
             "`full`; no build scripts, no crate of its own):", "",
             "| build | wall s | × ours |", "|---|---|---|",
             f"| ours: `cargo build` of the user crate | {ours:.2f} | 1.00 |"]
    for label, _ in chains:
        theirs = median(clean[label])
        lines.append(f"| dependencies only: {label} | {theirs:.2f} | {theirs / ours:.2f} |")
    lines += ["", "| target | measured |", "|---|---|"]
    for label, _ in chains:
        lines.append(f"| ours / ({label}) ≤ 1.0 | {ours / median(clean[label]):.2f} |")
    lines += ["",
              f"(b) Expansion, N = {args.n}: `expand_crate` ms minus the crate without the "
              "attribute (medians of per-round differences):", "",
              "| attribute | expansion overhead ms | × direct plug-in |", "|---|---|---|",
              f"| direct plug-in `libquarvex_macros.so` | {1000 * median(plugin_over):.1f} | 1.00 |",
              f"| Cargo package (glue at Cargo's opt-level 0 for proc-macros) | "
              f"{1000 * median(glue_over):.1f} | {median(ratios):.2f} |", "",
              f"Target: glue / direct plug-in ≤ 1.2; measured {median(ratios):.2f}.", ""]
    if counted:
        plugin_i = counted["plugin"] - counted["a"]
        glue_i = counted["glue"] - counted["a"]
        lines += ["(c) Instructions of the whole compile at N = 300 (callgrind; load does not "
                  "disturb them), over the crate without the attribute:", "",
                  "| attribute | instructions over a, millions | per function | × direct plug-in |",
                  "|---|---|---|---|",
                  f"| direct plug-in | {plugin_i / 1e6:.1f} | {plugin_i / 300 / 1e3:.0f} k | 1.00 |",
                  f"| Cargo package | {glue_i / 1e6:.1f} | {glue_i / 300 / 1e3:.0f} k | "
                  f"{glue_i / plugin_i:.2f} |", ""]
    if args.against:
        lines += compare_builds(args, compiler, work, paths["annotated"], paths["plain"])
    text = "\n".join(lines)
    if not args.results:
        print(text)
        return 0
    with open(args.results, encoding="utf-8") as f:
        previous = f.read()
    start = previous.find("\n" + HEADING)
    if start >= 0:
        end = previous.find("\n## ", start + 1)
        previous = previous[:start + 1] + (previous[end + 1:] if end >= 0 else "")
    notes = previous.find("\n## Notes")
    if notes >= 0:
        updated = previous[:notes + 1] + text + "\n" + previous[notes + 1:]
    else:
        updated = previous.rstrip("\n") + "\n\n" + text
    with open(args.results, "w", encoding="utf-8") as f:
        f.write(updated)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BenchError as error:
        print(f"bench/cargo.py: {error}", file=sys.stderr)
        sys.exit(1)
