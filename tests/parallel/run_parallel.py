#!/usr/bin/env python3
"""The nightly compiler's parallel front end and cross-thread macro execution expand exactly as
a serial build does.

    run_parallel.py --rustc NIGHTLY --source REPO --work DIR --cmake CMAKE --generator GEN
                    [--build-type T] [--cxx CXX] [--docs-base-url URL]
    run_parallel.py --skip REASON

Builds the plug-in for NIGHTLY in a sub-build (DIR/plugin, kept between runs), generates a crate
of 2000 annotated functions and one of faulty uses, and has NIGHTLY expand both with
-Zunpretty=expanded: serially, with -Zthreads=8, with
-Zproc-macro-execution-strategy=cross-thread, and with both. Every mode must print the serial
expansion byte for byte (and for the faulty crate, the serial diagnostics), and the 2000
functions must also compile in every mode.
Exit status 77 means skipped (ctest's SKIP_RETURN_CODE)."""

import argparse
import collections
import difflib
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "drivers"))
import crate_generator  # noqa: E402
from outcome import Failure, Skip, exit_status  # noqa: E402

FUNCTIONS = 2000
FAULTY_USES = 140

MODES = {
    "serial": [],
    "threads": ["-Zthreads=8"],
    "cross-thread": ["-Zproc-macro-execution-strategy=cross-thread"],
    "threads+cross-thread": ["-Zthreads=8", "-Zproc-macro-execution-strategy=cross-thread"],
}

ALIAS = re.compile(r'#\[doc\(alias = "([^"]*)"\)\]')
ERROR = re.compile(r"^error(\[E\d+\])?: ", re.M)


def run(command, log, cwd=None):
    result = subprocess.run(command, capture_output=True, text=True, cwd=cwd)
    log.write(f"$ {' '.join(command)}\n(exit {result.returncode})\n{result.stderr}\n")
    log.flush()
    return result


def build_plugin(args, log):
    """The plug-in for the nightly compiler, from a sub-build of the sources."""
    build = os.path.join(args.work, "plugin")
    configure = [args.cmake, "-S", args.source, "-B", build, "-G", args.generator,
                 f"-DQUARVEX_RUSTC={args.rustc}", "-DQUARVEX_TESTS=OFF",
                 f"-DCMAKE_BUILD_TYPE={args.build_type}"]
    if args.cxx:
        configure.append(f"-DCMAKE_CXX_COMPILER={args.cxx}")
    if args.docs_base_url:
        configure.append(f"-DQUARVEX_DOCS_BASE_URL={args.docs_base_url}")
    for step in (configure,
                 [args.cmake, "--build", build, "--target", "quarvex_macros", "--parallel"]):
        result = run(step, log)
        if result.returncode != 0:
            raise Failure(f"the plug-in's sub-build failed: {' '.join(step)}\n"
                          f"{result.stdout[-4000:]}{result.stderr[-4000:]}")
    return os.path.join(build, "libquarvex_macros.so")


def diff(expected, actual, label):
    lines = difflib.unified_diff(expected.splitlines(), actual.splitlines(), "serial", label,
                                 lineterm="", n=2)
    return "\n".join(list(lines)[:60])


def compare_expansions(rustc, plugin, source, log, expect_errors):
    """Expands `source` in every mode; returns the serial (stdout, stderr)."""
    common = [rustc, "--edition", "2021", "--crate-type", "lib", "--crate-name", "parallel_case",
              "--extern", f"quarvex_macros={plugin}", "-Zunpretty=expanded", source]
    serial = None
    for mode, flags in MODES.items():
        result = run([*common, *flags], log)
        failed = result.returncode != 0
        if failed != expect_errors:
            raise Failure(f"expanding {source} ({mode}) exited with {result.returncode}:\n"
                          f"{result.stderr[-4000:]}")
        if serial is None:
            serial = result
            continue
        for stream in ("stdout", "stderr"):
            want, got = getattr(serial, stream), getattr(result, stream)
            if want != got:
                raise Failure(f"{mode}: the {stream} of expanding {source} differs from the "
                              f"serial build's:\n{diff(want, got, mode)}")
    return serial.stdout, serial.stderr


def check_valid(rustc, plugin, work, log):
    text, names = crate_generator.valid_crate(FUNCTIONS)
    source = os.path.join(work, "functions.rs")
    with open(source, "w") as f:
        f.write(text)
    expanded, stderr = compare_expansions(rustc, plugin, source, log, expect_errors=False)
    if stderr:
        raise Failure(f"expanding {source} printed diagnostics:\n{stderr[-4000:]}")
    # Identical outputs prove nothing if none of them expanded: every function has its alias.
    found = collections.Counter(ALIAS.findall(expanded))
    # The alias of a raw identifier is its name without `r#`.
    expected = collections.Counter(name.removeprefix("r#") for name in names)
    if found != expected:
        missing = dict(list((expected - found).items())[:10])
        extra = dict(list((found - expected).items())[:10])
        raise Failure(f"the expansion's aliases are not the functions' native names; "
                      f"missing: {missing}, extra: {extra}")
    for mode, flags in MODES.items():
        result = run([rustc, "--edition", "2021", "--crate-type", "lib",
                      "--crate-name", "parallel_case", "--extern", f"quarvex_macros={plugin}",
                      "--emit=metadata", "-o", os.path.join(work, f"{mode}.rmeta"), *flags,
                      source], log)
        if result.returncode != 0 or result.stderr:
            raise Failure(f"compiling {source} ({mode}) failed or warned:\n"
                          f"{result.stderr[-4000:]}")


def check_errors(rustc, plugin, work, log):
    source = os.path.join(work, "faulty.rs")
    with open(source, "w") as f:
        f.write(crate_generator.error_crate(FAULTY_USES))
    _, stderr = compare_expansions(rustc, plugin, source, log, expect_errors=True)
    # One error per faulty use, and the closing count.
    errors = len(ERROR.findall(stderr))
    if errors != FAULTY_USES + 1:
        raise Failure(f"expected {FAULTY_USES} errors and the closing line, got {errors}:\n"
                      f"{stderr[-4000:]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--skip")
    parser.add_argument("--rustc")
    parser.add_argument("--source")
    parser.add_argument("--work")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--generator", default="Ninja")
    parser.add_argument("--build-type", default="RelWithDebInfo")
    parser.add_argument("--cxx")
    parser.add_argument("--docs-base-url")
    args = parser.parse_args()

    def body():
        if args.skip:
            raise Skip(args.skip)
        os.makedirs(args.work, exist_ok=True)
        with open(os.path.join(args.work, "commands.log"), "w") as log:
            version = run([args.rustc, "-V"], log)
            if version.returncode != 0 or "nightly" not in version.stdout:
                raise Skip(f"{args.rustc} is not a nightly compiler: "
                           f"{(version.stdout or version.stderr).strip()}")
            plugin = build_plugin(args, log)
            check_valid(args.rustc, plugin, args.work, log)
            check_errors(args.rustc, plugin, args.work, log)
        print(f"{version.stdout.strip()}: {FUNCTIONS} functions and {FAULTY_USES} faulty uses "
              f"expand alike in the modes {', '.join(MODES)}")
        return 0

    return exit_status(body, lambda: f"(every command: {os.path.join(args.work, 'commands.log')})")

if __name__ == "__main__":
    sys.exit(main())
