#!/usr/bin/env python3
"""The package's build script in the environments its users build in, offline.

    build_env.py environments --cargo C --package DIR --plugin-archive A --work DIR
    build_env.py jobs --cargo C --package DIR --work DIR
    build_env.py SCENARIO --skip REASON

Scenarios:
  environments  a table of environments, with stand-in compilers that log their calls: a cross
                build (`--target` another triple, whose compiler variables name a compiler that
                must never run: the proc-macro is host code), a wrong CXX overridden by HOST_CXX
                and by CXX_<host triple>, a compiler wrapper (`CXX="ccache g++"`), CXXFLAGS
                reaching every compile, no compiler, a C compiler as CXX. Then the package's
                engine against the plug-in's (--plugin-archive): the same settings line
                (asserts, language level, stack protector, position independence), hidden.
  jobs          `cargo build -jN` prints nothing of the build script at the job counts that
                differ for Cargo's jobserver (one job, and more jobs than the engine has files).
Exit status 77 means skipped (ctest's SKIP_RETURN_CODE)."""

import argparse
import glob
import os
import re
import shutil
import stat
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "drivers"))
sys.path.insert(0, HERE)
from outcome import Failure, Skip, exit_status  # noqa: E402
import offline_registry  # noqa: E402
from run_cargo import clean_environment  # noqa: E402

HOST = "x86_64-unknown-linux-gnu"
CROSS = "aarch64-unknown-linux-gnu"
FLAG = "-DQUARVEX_FROM_CXXFLAGS=1"
MARKER = b"quarvex-engine-build:"
MARKER_SYMBOL = "_ZN7quarvex12kEngineBuildE"
# The text of an assert of the parse-result types: in an engine built without NDEBUG only.
ASSERT_TEXT = b"value() of a failed parse"
ELF_MACHINE_X86_64 = 62

# Stand-ins: each appends its arguments to LOG_DIR/<name>.log, then runs what it stands for.
STAND_INS = {
    # A compiler wrapper: runs the command it is given.
    "ccache": 'exec "$@"',
    # The host's real compiler, under another name.
    "right-c++": 'exec g++ "$@"',
    # A compiler that must not be used here.
    "wrong-c++": "exit 1",
    # The cross compiler of the other triple: a proc-macro never needs it.
    "aarch64-linux-gnu-g++": "exit 1",
    # A C compiler: it takes every input as C.
    "c-only-cc": 'exec gcc -x c "$@"',
}


def write_stand_ins(folder):
    os.makedirs(folder)
    for name, body in STAND_INS.items():
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "$*" >> "{folder}/{name}.log"\n{body}\n')
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def calls(folder, name):
    try:
        with open(os.path.join(folder, f"{name}.log")) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def engine_files(package):
    return sorted(os.path.relpath(p, package) for folder in ("host", "syntax", "src", "glue")
                  for p in glob.glob(os.path.join(package, folder, "*.cpp")))


UNIT = re.compile(r"engine_unit_\d+\.cpp$")


def compiles(lines, package):
    """The stand-in's calls that compiled a unit of the engine's files (not the C++20 check,
    not a query)."""
    return [line for line in lines if " -c " in f" {line} " and
            any(UNIT.search(word) for word in line.split())]


def compiled_files(lines):
    """The engine's files that the units of these compiles include."""
    files = set()
    for line in lines:
        for word in line.split():
            if UNIT.search(word) and os.path.isfile(word):
                with open(word) as f:
                    files.update(re.findall(r'^#include "([^"]+)"', f.read(), re.M))
    return files


def build(cargo, package, work, name, extra_env, args=()):
    env = clean_environment(work)
    env.update(extra_env)
    command = [cargo, "build", "--offline", "-j4", "--target-dir",
               os.path.join(work, "target", name), *args]
    result = subprocess.run(command, cwd=package, env=env, capture_output=True, text=True)
    with open(os.path.join(work, "cargo.log"), "a") as log:
        shown = " ".join(f"{k}={v}" for k, v in extra_env.items())
        log.write(f"$ {shown} {' '.join(command)}\n{result.stdout}{result.stderr}\n")
    return result


def artifact(work, name):
    found = glob.glob(os.path.join(work, "target", name, "debug", "deps",
                                   "libquarvex_macros-*.so"))
    if len(found) != 1:
        raise Failure(f"{name}: no proc-macro artifact of the host under target/{name}/debug")
    return found[0]


def elf_machine(path):
    with open(path, "rb") as f:
        header = f.read(20)
    return int.from_bytes(header[18:20], "little")


def engine_archive(work, name):
    found = glob.glob(os.path.join(work, "target", name, "debug", "build", "quarvex_macros-*",
                                   "out", "libquarvex_engine.a"))
    if len(found) != 1:
        raise Failure(f"{name}: no engine archive under target/{name}")
    return found[0]


def settings_line(archive):
    with open(archive, "rb") as f:
        data = f.read()
    at = data.find(MARKER)
    if at < 0:
        raise Failure(f"{archive} holds no '{MARKER.decode()}' line (src/engine_build.cpp)")
    line = data[at:data.index(b"\0", at)].decode()
    return line, ASSERT_TEXT in data


def marker_visibility(archive):
    result = subprocess.run(["readelf", "-sW", archive], capture_output=True, text=True)
    rows = [line.split() for line in result.stdout.splitlines() if MARKER_SYMBOL in line]
    return {row[5] for row in rows if len(row) > 5 and row[6] != "UND"}


def scenario_environments(args):
    work = args.work
    os.makedirs(work)
    tools = os.path.join(work, "bin")
    write_stand_ins(tools)
    tool = lambda name: os.path.join(tools, name)  # noqa: E731
    host_u = HOST.replace("-", "_")
    cross_u = CROSS.replace("-", "_")
    # name, environment, extra cargo arguments, expected: "ok" or a text of the error line,
    # and the check of the stand-ins' calls after it.
    rows = [
        ("cross build", {f"CXX_{cross_u}": tool("aarch64-linux-gnu-g++"),
                         "TARGET_CXX": tool("aarch64-linux-gnu-g++"),
                         f"CXXFLAGS_{cross_u}": "-mno-such-flag"},
         ["--target", CROSS], "ok", {"aarch64-linux-gnu-g++": "none"}),
        ("HOST_CXX over a wrong CXX", {"CXX": tool("wrong-c++"), "HOST_CXX": tool("right-c++")},
         [], "ok", {"wrong-c++": "none", "right-c++": "every"}),
        ("CXX_<host> over a wrong CXX", {"CXX": tool("wrong-c++"),
                                         f"CXX_{host_u}": tool("right-c++")},
         [], "ok", {"wrong-c++": "none", "right-c++": "every"}),
        ("wrapper", {"CXX": f"{tool('ccache')} g++"}, [], "ok", {"ccache": "every"}),
        ("CXXFLAGS", {"CXX": tool("right-c++"), "CXXFLAGS": FLAG}, [], "ok",
         {"right-c++": "every with flag"}),
        ("no compiler", {"CXX": tool("no-such-c++")}, [],
         "no C++ compiler: cannot run", {}),
        ("C compiler as CXX", {"CXX": tool("c-only-cc")}, [],
         "does not compile C++20; set CXX to a C++20 compiler", {}),
    ]
    files = engine_files(args.package)
    failures = []
    for index, (name, env, cargo_args, expected, checks) in enumerate(rows):
        for log in glob.glob(os.path.join(tools, "*.log")):
            os.remove(log)
        label = f"row{index}"
        result = build(args.cargo, args.package, work, label, env, cargo_args)
        errors = [line for line in result.stderr.splitlines() if line.startswith("error")]
        if expected == "ok":
            if result.returncode != 0:
                failures.append(f"{name}: the build failed:\n{result.stderr[-3000:]}")
                continue
            if "warning" in result.stderr:
                failures.append(f"{name}: the build warned:\n{result.stderr[-3000:]}")
            if elf_machine(artifact(work, label)) != ELF_MACHINE_X86_64:
                failures.append(f"{name}: the proc-macro is not an x86-64 library")
        elif result.returncode == 0 or not errors or expected not in errors[0] or \
                "CXX" not in errors[0]:
            failures.append(f"{name}: expected the error line '{expected}' naming CXX:\n"
                            f"{result.stderr[-3000:]}")
        for stand_in, want in checks.items():
            made = compiles(calls(tools, stand_in), args.package)
            if want == "none" and calls(tools, stand_in):
                failures.append(f"{name}: {stand_in} ran: {calls(tools, stand_in)[:2]}")
            elif want.startswith("every") and compiled_files(made) != set(files):
                failures.append(f"{name}: {stand_in} compiled {len(compiled_files(made))} of "
                                f"the engine's {len(files)} files")
            elif want == "every with flag" and not all(FLAG in line.split() for line in made):
                failures.append(f"{name}: CXXFLAGS did not reach every compile: {made[:1]}")
        print(f"{name}: {'built' if result.returncode == 0 else errors[:1]}")
    # The package's engine (the cross build's: the default compiler and flags) against the
    # plug-in's: the same settings, no asserts in either, the marker hidden in both.
    package_archive = engine_archive(work, "row0")
    package_line, package_asserts = settings_line(package_archive)
    plugin_line, plugin_asserts = settings_line(args.plugin_archive)
    print(f"package engine: {package_line}\nplug-in engine: {plugin_line}")
    if package_line != plugin_line:
        failures.append(f"the package's engine is built with other settings than the plug-in's:"
                        f"\n  package: {package_line}\n  plug-in: {plugin_line}")
    for what, archive, asserts in (("package", package_archive, package_asserts),
                                   ("plug-in", args.plugin_archive, plugin_asserts)):
        if asserts:
            failures.append(f"the {what}'s engine has the asserts ('{ASSERT_TEXT.decode()}' "
                            f"in {archive})")
        if marker_visibility(archive) != {"HIDDEN"}:
            failures.append(f"the {what}'s engine symbols are not hidden: "
                            f"{MARKER_SYMBOL} is {marker_visibility(archive)} in {archive}")
    if failures:
        raise Failure("\n".join(failures))


def scenario_jobs(args):
    os.makedirs(args.work)
    for jobs in (1, 16):
        env = clean_environment(args.work)
        command = [args.cargo, "build", "--offline", f"-j{jobs}", "--target-dir",
                   os.path.join(args.work, "target", f"j{jobs}")]
        result = subprocess.run(command, cwd=args.package, env=env, capture_output=True,
                                text=True)
        cargo_lines = ("Compiling ", "Finished ", "Locking ", "Adding ", "Blocking ")
        other = [line for line in result.stderr.splitlines()
                 if not line.strip().startswith(cargo_lines)]
        if result.returncode != 0 or other:
            raise Failure(f"`cargo build -j{jobs}` printed more than Cargo's progress:\n"
                          f"{result.stderr[-3000:]}")
        print(f"-j{jobs}: nothing from the build script")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=["environments", "jobs"])
    parser.add_argument("--skip")
    parser.add_argument("--cargo")
    parser.add_argument("--package")
    parser.add_argument("--plugin-archive")
    parser.add_argument("--work")
    args = parser.parse_args()

    def body():
        if args.skip:
            raise Skip(args.skip)
        if not args.cargo or shutil.which(args.cargo) is None:
            raise Skip("no cargo")
        if offline_registry.missing():
            raise Failure(offline_registry.missing())
        if not os.path.isdir(args.package or ""):
            raise Failure(f"no unpacked package at {args.package} (the cargo.package test "
                          "makes it)")
        if os.path.exists(args.work):
            shutil.rmtree(args.work)
        if args.scenario == "environments":
            scenario_environments(args)
        else:
            scenario_jobs(args)
        return 0

    return exit_status(body, lambda: f"(every cargo command: {os.path.join(args.work, 'cargo.log')})")


if __name__ == "__main__":
    sys.exit(main())
