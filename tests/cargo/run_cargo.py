#!/usr/bin/env python3
"""A Cargo project that uses the quarvex package (cargo/quarvex), built offline with a fresh
Cargo home and target folder.

    run_cargo.py project --cargo C --compiler RUSTC --source REPO --work DIR
    run_cargo.py two-compilers --cargo C --compiler RUSTC1 --compiler RUSTC2 --source REPO --work DIR
    run_cargo.py SCENARIO --skip REASON

Each compiler is handed to Cargo as RUSTC, with the rustdoc beside it as RUSTDOC.

Scenarios:
  project        build, run, test (unit, integration and doc tests that use the attribute) and
                 document the project; a second build compiles nothing; a touched C++ source
                 rebuilds the plug-in, the package and the project; a new QUARVEX_DOCS_BASE_URL
                 shows in the rebuilt documentation.
  two-compilers  the project built and documented with one compiler, then the other, then the
                 first again in the same target folder: each gets its own plug-in, and the last
                 build finds its own still in place.
Exit status 77 means skipped (ctest's SKIP_RETURN_CODE)."""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "drivers"))
from doc_line import rendered_doc_line  # noqa: E402
from outcome import Failure, Skip, exit_status  # noqa: E402

# What a copy of the repository leaves out: its history, build trees and the tests, none of
# which the plug-in's build reads, and what a build of the package on its own left behind.
NOT_COPIED_AT_TOP = (".git", "build*", "tests", "toolchains", "node_modules")
NOT_COPIED_BELOW = ("target", "Cargo.lock")

URL_A = "https://man-a.example.org"
URL_B = "https://man-b.example.org:8443"

MANIFEST = """[package]
name = "demo"
version = "0.1.0"
edition = "2021"

[dependencies]
quarvex = {{ path = "{package}" }}
"""

LIB_RS = '''//! Wrappers around an imaginary native library.
use quarvex::corresponds;

/// A handle of the native library.
pub struct Handle(pub i32);

/// Opens a handle; `None` for a negative descriptor.
///
/// ```
/// use quarvex::corresponds;
///
/// #[corresponds(xq_probe)]
/// fn probe() -> u8 {
///     7
/// }
///
/// assert_eq!(probe(), 7);
/// assert_eq!(demo::open(3).map(|h| h.0), Some(3));
/// ```
#[corresponds(xq_open)]
pub fn open(fd: i32) -> Option<Handle> {
    (fd >= 0).then_some(Handle(fd))
}

impl Handle {
    /// Closes the handle and gives back its descriptor.
    #[corresponds(xq_close)]
    pub fn close(self) -> i32 {
        self.0
    }
}

#[cfg(test)]
mod tests {
    #[test]
    fn opens_and_closes() {
        assert_eq!(super::open(5).map(super::Handle::close), Some(5));
        assert!(super::open(-1).is_none());
    }
}
'''

MAIN_RS = '''fn main() {
    let handle = demo::open(4).expect("a descriptor of 4 opens");
    println!("closed {}", handle.close());
}
'''

INTEGRATION_RS = '''use quarvex::corresponds;

#[corresponds(xq_count)]
fn count<T>(items: &[T]) -> usize {
    items.len()
}

#[test]
fn an_annotated_function_in_a_test_target() {
    assert_eq!(count(&[1, 2, 3]), 3);
}
'''


class Project:
    def __init__(self, cargo, source, work):
        self.cargo = cargo
        self.work = work
        if os.path.exists(work):
            shutil.rmtree(work)
        # A private copy of the sources, so that touching one rebuilds nothing else.
        self.source = os.path.join(work, "source")
        top = os.path.abspath(source)

        def not_copied(folder, names):
            patterns = NOT_COPIED_AT_TOP if os.path.abspath(folder) == top else NOT_COPIED_BELOW
            return shutil.ignore_patterns(*patterns)(folder, names)

        shutil.copytree(source, self.source, ignore=not_copied, symlinks=True)
        self.dir = os.path.join(work, "demo")
        self.target = os.path.join(work, "target")
        self.log = open(os.path.join(work, "cargo.log"), "w")
        files = {
            "Cargo.toml": MANIFEST.format(package=os.path.join(self.source, "cargo", "quarvex")),
            "src/lib.rs": LIB_RS,
            "src/main.rs": MAIN_RS,
            "tests/integration.rs": INTEGRATION_RS,
        }
        for name, text in files.items():
            path = os.path.join(self.dir, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        self.base_env = clean_environment()
        self.base_env["CARGO_HOME"] = os.path.join(work, "cargo-home")
        self.base_env["CARGO_TARGET_DIR"] = self.target

    def run(self, compiler, args, url=URL_A, expect_ok=True):
        """Runs `cargo ARGS --offline` for one compiler; returns the completed process."""
        env = dict(self.base_env)
        env["RUSTC"] = compiler
        env["RUSTDOC"] = os.path.join(os.path.dirname(compiler), "rustdoc")
        env["QUARVEX_DOCS_BASE_URL"] = url
        command = [self.cargo, *args, "--offline"]
        result = subprocess.run(command, cwd=self.dir, env=env, capture_output=True, text=True)
        self.log.write(f"$ RUSTC={compiler} QUARVEX_DOCS_BASE_URL={url} {' '.join(command)}\n"
                       f"{result.stdout}{result.stderr}\n")
        self.log.flush()
        if expect_ok and result.returncode != 0:
            raise Failure(f"`{' '.join(args)}` with {compiler} failed ({result.returncode}):\n"
                          f"{result.stderr[-6000:]}")
        if "warning" in result.stderr:
            raise Failure(f"`{' '.join(args)}` with {compiler} warned:\n{result.stderr[-6000:]}")
        return result

    def doc_page(self, name):
        with open(os.path.join(self.target, "doc", "demo", name)) as f:
            return f.read()

    def check_docs(self, url):
        for page, native in (("fn.open.html", "xq_open"), ("struct.Handle.html", "xq_close")):
            if rendered_doc_line(native, url) not in self.doc_page(page):
                raise Failure(f"target/doc/demo/{page} lacks the line\n  {rendered_doc_line(native, url)}")

    def plugins(self):
        """The plug-ins that the build scripts made, one per compiler."""
        return sorted(glob.glob(os.path.join(self.target, "debug", "build", "quarvex-*", "out",
                                             "lib", "libquarvex_macros.so")))


def clean_environment():
    """The caller's environment without what would steer Cargo or the compilers elsewhere."""
    dropped = ("CARGO", "RUSTC", "RUSTDOC", "RUSTFLAGS", "RUSTDOCFLAGS", "RUSTUP_TOOLCHAIN",
               "QUARVEX_", "CMAKE_")
    env = {k: v for k, v in os.environ.items() if not k.startswith(dropped)}
    env["CARGO_TERM_COLOR"] = "never"
    return env


def compiled(result, package):
    return f"Compiling {package} v" in result.stderr


def scenario_project(project, compiler):
    project.run(compiler, ["build"])
    run = project.run(compiler, ["run", "--quiet"])
    if run.stdout != "closed 4\n":
        raise Failure(f"the demo program printed {run.stdout!r}, expected 'closed 4'")
    tests = project.run(compiler, ["test"])
    # Unit test, integration test and the doc test, each in its own result line.
    passed = tests.stdout.count("test result: ok. 1 passed")
    if passed != 3:
        raise Failure(f"expected three test targets with one passing test each:\n{tests.stdout}")
    project.run(compiler, ["doc"])
    project.check_docs(URL_A)

    again = project.run(compiler, ["build"])
    if "Compiling" in again.stderr:
        raise Failure(f"a second build with nothing changed compiled again:\n{again.stderr}")

    [plugin] = project.plugins()
    built = os.stat(plugin).st_mtime_ns
    sources = sorted(glob.glob(os.path.join(project.source, "src", "*.cpp")))
    os.utime(sources[0])
    rebuilt = project.run(compiler, ["build"])
    if not (compiled(rebuilt, "quarvex") and compiled(rebuilt, "demo")):
        raise Failure(f"touching {sources[0]} did not rebuild the package and the project:\n"
                      f"{rebuilt.stderr}")
    if os.stat(plugin).st_mtime_ns <= built:
        raise Failure(f"touching {sources[0]} did not rebuild {plugin}")

    project.run(compiler, ["doc"], url=URL_B)
    project.check_docs(URL_B)


def scenario_two_compilers(project, first, second):
    for compiler in (first, second):
        project.run(compiler, ["build"])
        project.run(compiler, ["doc"])
        project.check_docs(URL_A)
    if len(project.plugins()) != 2:
        raise Failure(f"expected one plug-in per compiler, found {project.plugins()}")
    again = project.run(first, ["build"])
    if "Compiling" in again.stderr:
        raise Failure(f"back on {first}, the build compiled again:\n{again.stderr}")
    project.run(first, ["doc"])
    project.check_docs(URL_A)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=["project", "two-compilers"])
    parser.add_argument("--skip")
    parser.add_argument("--cargo")
    parser.add_argument("--compiler", action="append", default=[])
    parser.add_argument("--source")
    parser.add_argument("--work")
    args = parser.parse_args()

    def body():
        if args.skip:
            raise Skip(args.skip)
        want = 1 if args.scenario == "project" else 2
        if len(args.compiler) != want:
            parser.error(f"{args.scenario} takes {want} --compiler")
        if not args.cargo or shutil.which(args.cargo) is None:
            raise Skip("no cargo")
        started = time.monotonic()
        project = Project(args.cargo, args.source, args.work)
        if args.scenario == "project":
            scenario_project(project, *args.compiler)
        else:
            scenario_two_compilers(project, *args.compiler)
        print(f"{args.scenario}: passed in {time.monotonic() - started:.0f} s "
              f"(log: {project.log.name})")
        return 0

    return exit_status(body, lambda: "(every cargo command and its output: "
                                     f"{os.path.join(args.work, 'cargo.log')})")

if __name__ == "__main__":
    sys.exit(main())
