#!/usr/bin/env python3
"""The Cargo package (the repository's root Cargo.toml) as its users get it: packaged, unpacked into a folder
of its own, and used by a small crate, offline, with a fresh Cargo home.

    run_cargo.py package --cargo C --source REPO --work DIR
    run_cargo.py project --cargo C --compiler RUSTC --package DIR/unpacked --work DIR2
    run_cargo.py SCENARIO --skip REASON

Each compiler is handed to Cargo as RUSTC, with the rustdoc beside it as RUSTDOC; a cargo
beside it (Debian's 1.63 comes with its own) runs in place of --cargo.

Scenarios:
  package  `cargo package` makes a .crate that holds the engine's sources and nothing else
           of the repository; unpacked, `cargo metadata` shows a proc-macro target, and
           its build stops with a clear message in two lines without a C++ compiler or with
           a bad URL, and `cargo doc` renders the crate's documentation.
  project  a crate that depends on the unpacked package builds, runs, tests (unit, integration
           and doc tests that use the attribute) and documents (the link rendered, the alias in
           the search index); the proc-macro artifact that Cargo reports exports rustc's two
           symbols and needs no C++ runtime, passes the
           real-compiler cases and rust-analyzer's proc-macro server of the same toolchain
           expands with it; a second build compiles nothing; a touched C++ source rebuilds the
           package and the crate; a new QUARVEX_DOCS_BASE_URL shows in the rebuilt docs.
Exit status 77 means skipped (ctest's SKIP_RETURN_CODE)."""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tarfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "drivers"))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "link"))
from doc_line import rendered_doc_line  # noqa: E402
from outcome import Failure, Skip, exit_status  # noqa: E402
from elf_file import DT_NEEDED, ElfFile  # noqa: E402
import proc_macro_server  # noqa: E402
import offline_registry  # noqa: E402

# What the proc-macro library may show a loader: rustc's two exports, no C++ runtime.
ALLOWED_NEEDED = {"libc.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2"}
EXPORT_PREFIXES = ("__rustc_proc_macro_decls_", "rust_metadata_quarvex_macros_")

PACKAGE = "quarvex_macros"
# The release from which a compiler also gets the link-shape check, the real-compiler cases and
# rust-analyzer's proc-macro server (the direct plug-in's range); an older one, down to the
# package's rust-version, builds, runs, tests and documents the crate. (rustc 1.63 exports
# every symbol of a proc-macro library, its own standard library's too, so the shape is its.)
FULL_CHECKS_SINCE = (1, 82)
RUN_CASES = os.path.join(HERE, "..", "real", "run_cases.py")

URL_A = "https://man-a.example.org"
URL_B = "https://man-b.example.org:8443"

MANIFEST = """[package]
name = "demo"
version = "0.1.0"
edition = "2021"

[dependencies]
quarvex_macros = {{ path = "{package}" }}
"""

LIB_RS = '''//! Wrappers around an imaginary native library.
use quarvex_macros::corresponds;

/// A handle of the native library.
pub struct Handle(pub i32);

/// Opens a handle; `None` for a negative descriptor.
///
/// ```
/// use quarvex_macros::corresponds;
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

INTEGRATION_RS = '''use quarvex_macros::corresponds;

#[corresponds(xq_count)]
fn count<T>(items: &[T]) -> usize {
    items.len()
}

#[test]
fn an_annotated_function_in_a_test_target() {
    assert_eq!(count(&[1, 2, 3]), 3);
}
'''


def clean_environment(work):
    """The caller's environment without what would steer Cargo or the compilers elsewhere."""
    dropped = ("CARGO", "RUSTC", "RUSTDOC", "RUSTFLAGS", "RUSTDOCFLAGS", "RUSTUP_TOOLCHAIN",
               "QUARVEX_", "CXX", "AR", "HOST_", "TARGET_", "CRATE_CC_")
    env = {k: v for k, v in os.environ.items() if not k.startswith(dropped)}
    env["CARGO_TERM_COLOR"] = "never"
    env["CARGO_HOME"] = offline_registry.make_cargo_home(os.path.join(work, "cargo-home"))
    return env


class Cargo:
    def __init__(self, cargo, work, env):
        self.cargo = cargo
        self.env = env
        self.log = open(os.path.join(work, "cargo.log"), "w")

    def run(self, args, cwd, extra_env=None, expect_ok=True):
        env = dict(self.env)
        env.update(extra_env or {})
        command = [self.cargo, *args, "--offline"]
        result = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True)
        shown = " ".join(f"{k}={v}" for k, v in (extra_env or {}).items())
        self.log.write(f"$ {shown} {' '.join(command)}\n{result.stdout[-20000:]}{result.stderr}\n")
        self.log.flush()
        if expect_ok and result.returncode != 0:
            raise Failure(f"`cargo {' '.join(args)}` failed ({result.returncode}):\n"
                          f"{result.stderr[-6000:]}")
        if "warning" in result.stderr:
            raise Failure(f"`cargo {' '.join(args)}` warned:\n{result.stderr[-6000:]}")
        return result


def proc_macro_targets(metadata, package):
    return [t for p in metadata["packages"] if p["name"] == package for t in p["targets"]
            if "proc-macro" in t["kind"]]


def scenario_package(args):
    os.makedirs(args.work)
    manifest = os.path.join(args.source, "Cargo.toml")
    cargo = Cargo(args.cargo, args.work, clean_environment(args.work))
    target = os.path.join(args.work, "target")
    cargo.run(["package", "--allow-dirty", "--no-verify", "--manifest-path", manifest,
               "--target-dir", target], cwd=args.work)
    [crate] = glob.glob(os.path.join(target, "package", f"{PACKAGE}-*.crate"))
    top = os.path.basename(crate)[:-len(".crate")]
    with tarfile.open(crate) as archive:
        names = archive.getnames()
        outside = [n for n in names if not n.startswith(top + "/") or ".." in n.split("/")]
        if outside:
            raise Failure(f"{crate} holds files outside its folder: {outside}")
        for needed in ("Cargo.toml", "LICENSE-MIT", "LICENSE-APACHE", "CHANGELOG.md",
                       "engine-flags.txt", "glue/build.rs", "glue/lib.rs", "host/token_model.cpp",
                       "glue/glue_backend.cpp", "src/corresponds.cpp", "syntax/item_fn.h",
                       "syntax/messages.def", "host/unicode_tables.inc"):
            if f"{top}/{needed}" not in names:
                raise Failure(f"{crate} lacks {needed}")
        unpacked = os.path.join(args.work, "unpacked")
        archive.extractall(unpacked)
    package = os.path.join(unpacked, top)
    # Nothing the package reads may lie outside it: no path in its manifest or build script
    # leaves the folder.
    for name in ("Cargo.toml", "glue/build.rs"):
        with open(os.path.join(package, name)) as f:
            if "../" in f.read():
                raise Failure(f"the packaged {name} names a path outside the package")
    metadata = json.loads(cargo.run(["metadata", "--no-deps", "--format-version", "1"],
                                    cwd=package).stdout)
    if not proc_macro_targets(metadata, PACKAGE):
        raise Failure(f"cargo metadata shows no proc-macro target for {PACKAGE}")
    # The build script's refusals: no C++ compiler, a URL that is no scheme and host. Each is
    # one error line of Cargo's beside its own "build script logged errors", without the
    # script's output (Cargo 1.84 and later).
    for variable, value, expected in (
            ("CXX", os.path.join(args.work, "no-such-c++"), "set CXX to a C++20 compiler"),
            ("QUARVEX_DOCS_BASE_URL", "https://man.example.org/man3",
             "QUARVEX_DOCS_BASE_URL must be a scheme and a host only")):
        refused = cargo.run(["build", "--target-dir", target], cwd=package,
                            extra_env={variable: value}, expect_ok=False)
        errors = [line for line in refused.stderr.splitlines() if line.startswith("error")]
        if refused.returncode == 0 or len(errors) != 2 or expected not in errors[0] or \
                "--- stdout" in refused.stderr:
            raise Failure(f"building with {variable}={value} did not stop with the two lines "
                          f"of '{expected}':\n{refused.stderr[-3000:]}")
    # The Rust glue's own test: the field offsets of the C table's records (their sizes and
    # alignments are const assertions, checked by every build).
    tested = cargo.run(["test", "--lib", "--target-dir", target], cwd=package)
    if "test result: ok. 1 passed" not in tested.stdout:
        raise Failure(f"the glue's layout test did not pass:\n{tested.stdout[-3000:]}")
    # The crate's own documentation renders offline, without a warning.
    cargo.run(["doc", "--no-deps", "--target-dir", target], cwd=package)
    with open(os.path.join(target, "doc", PACKAGE, "index.html"), encoding="utf-8") as f:
        index = f.read()
    for heading in ("Configuration", "Building", "QUARVEX_DOCS_BASE_URL"):
        if heading not in index:
            raise Failure(f"the crate's documentation lacks '{heading}'")
    # Where the project scenarios find it.
    os.symlink(package, os.path.join(args.work, "package"))
    print(f"package: {len(names)} files in {os.path.basename(crate)}, unpacked at {package}")


class Project:
    def __init__(self, args):
        self.work = args.work
        self.compiler = args.compiler
        self.rustdoc = os.path.join(os.path.dirname(args.compiler), "rustdoc")
        own_cargo = os.path.join(os.path.dirname(args.compiler), "cargo")
        cargo = own_cargo if os.path.isfile(own_cargo) else args.cargo
        os.makedirs(self.work)
        # A private copy of the package, so that touching one of its files rebuilds nothing
        # of another test's.
        self.package = os.path.join(self.work, "package")
        shutil.copytree(os.path.realpath(args.package), self.package, symlinks=True)
        self.dir = os.path.join(self.work, "demo")
        self.target = os.path.join(self.work, "target")
        files = {
            "Cargo.toml": MANIFEST.format(package=self.package),
            "src/lib.rs": LIB_RS,
            "src/main.rs": MAIN_RS,
            "tests/integration.rs": INTEGRATION_RS,
        }
        for name, text in files.items():
            path = os.path.join(self.dir, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        env = clean_environment(self.work)
        env["CARGO_TARGET_DIR"] = self.target
        env["RUSTC"] = self.compiler
        env["RUSTDOC"] = self.rustdoc
        self.cargo = Cargo(cargo, self.work, env)

    def run(self, args, url=URL_A):
        return self.cargo.run(args, self.dir, {"QUARVEX_DOCS_BASE_URL": url})

    def build(self, url=URL_A):
        """Builds the crate; returns Cargo's output and the package's proc-macro artifact."""
        result = self.run(["build", "--message-format=json"], url)
        artifacts = []
        for line in result.stdout.splitlines():
            message = json.loads(line) if line.startswith("{") else {}
            target = message.get("target", {})
            if message.get("reason") == "compiler-artifact" and \
                    "proc-macro" in target.get("kind", []) and target.get("name") == PACKAGE:
                artifacts.extend(message["filenames"])
        if len(artifacts) != 1:
            raise Failure(f"cargo reported {artifacts} as the proc-macro artifact of {PACKAGE}")
        return result, artifacts[0]

    def doc_page(self, name):
        with open(os.path.join(self.target, "doc", "demo", name), encoding="utf-8") as f:
            return f.read()

    def check_docs(self, url):
        for page, native in (("fn.open.html", "xq_open"), ("struct.Handle.html", "xq_close")):
            line = rendered_doc_line(native, url)
            if line not in self.doc_page(page):
                raise Failure(f"target/doc/demo/{page} lacks the line\n  {line}")
        index = ""
        for path in glob.glob(os.path.join(self.target, "doc", "**", "*"), recursive=True):
            rel = os.path.relpath(path, os.path.join(self.target, "doc"))
            if os.path.isfile(path) and "search" in rel and "desc" not in rel and \
                    not rel.startswith("static.files"):
                with open(path, encoding="utf-8", errors="replace") as f:
                    index += f.read()
        for alias in ("xq_open", "xq_close"):
            if alias not in index:
                raise Failure(f"the search index lacks the alias {alias}")


def compiled(result, package):
    return f"Compiling {package} v" in result.stderr


def release_of(rustc):
    result = subprocess.run([rustc, "-V"], capture_output=True, text=True)
    words = result.stdout.split()
    if result.returncode != 0 or len(words) < 2:
        raise Failure(f"{rustc} -V failed:\n{result.stderr}")
    return tuple(int(part) for part in words[1].split("-")[0].split(".")[:2])


def check_link_shape(artifact):
    """The engine's C++ runtime is inside and hidden: a loader with RTLD_DEEPBIND, or the
    compiler, sees none of its symbols."""
    elf = ElfFile(artifact)
    exported = [sym.name for sym in elf.symbols(".dynsym") if sym.shndx != 0]
    if len(exported) != 2 or not all(name.startswith(EXPORT_PREFIXES) for name in exported):
        raise Failure(f"{artifact} exports {exported[:20]}, not just rustc's two symbols")
    needed = {value for tag, value in elf.dynamic() if tag == DT_NEEDED}
    if not needed <= ALLOWED_NEEDED:
        raise Failure(f"{artifact} needs {sorted(needed - ALLOWED_NEEDED)}")


def check_cases(project, artifact):
    """The real-compiler cases, with the artifact in place of the direct plug-in."""
    for group in ("expand", "errors", "literals", "program", "docs"):
        result = subprocess.run(
            [sys.executable, RUN_CASES, group, "--rustc", project.compiler,
             "--rustdoc", project.rustdoc, "--plugin", artifact,
             "--work", os.path.join(project.work, "cases", group), "--docs-base-url", URL_A],
            capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure(f"the {group} cases fail with the Cargo artifact:\n"
                          f"{result.stdout[-6000:]}{result.stderr[-3000:]}")


def check_proc_macro_server(project, artifact):
    server, ld_path = proc_macro_server.toolchain_server(project.compiler)
    proc_macro_server.check_server(server, artifact, project.compiler, ld_path,
                                   work=os.path.join(project.work, "server"))


def scenario_project(args):
    project = Project(args)
    metadata = json.loads(project.run(["metadata", "--format-version", "1"]).stdout)
    if not proc_macro_targets(metadata, PACKAGE):
        raise Failure(f"cargo metadata of the crate shows no proc-macro target for {PACKAGE}")
    _, artifact = project.build()
    run = project.run(["run", "--quiet"])
    if run.stdout != "closed 4\n":
        raise Failure(f"the demo program printed {run.stdout!r}, expected 'closed 4'")
    tests = project.run(["test"])
    # Unit test, integration test and the doc test, each in its own result line.
    passed = tests.stdout.count("test result: ok. 1 passed")
    if passed != 3:
        raise Failure(f"expected three test targets with one passing test each:\n{tests.stdout}")
    project.run(["doc"])
    project.check_docs(URL_A)

    if release_of(project.compiler) >= FULL_CHECKS_SINCE:
        check_link_shape(artifact)
        check_cases(project, artifact)
        check_proc_macro_server(project, artifact)

    again, _ = project.build()
    if "Compiling" in again.stderr:
        raise Failure(f"a second build with nothing changed compiled again:\n{again.stderr}")

    built = os.stat(artifact).st_mtime_ns
    source = os.path.join(project.package, "src", "corresponds.cpp")
    os.utime(source)
    rebuilt, _ = project.build()
    if not (compiled(rebuilt, PACKAGE) and compiled(rebuilt, "demo")):
        raise Failure(f"touching {source} did not rebuild the package and the crate:\n"
                      f"{rebuilt.stderr}")
    if os.stat(artifact).st_mtime_ns <= built:
        raise Failure(f"touching {source} did not rebuild {artifact}")

    project.run(["doc"], url=URL_B)
    project.check_docs(URL_B)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=["package", "project"])
    parser.add_argument("--skip")
    parser.add_argument("--cargo")
    parser.add_argument("--compiler")
    parser.add_argument("--source")
    parser.add_argument("--package")
    parser.add_argument("--work")
    args = parser.parse_args()

    def body():
        if args.skip:
            raise Skip(args.skip)
        if not args.cargo or shutil.which(args.cargo) is None:
            raise Skip("no cargo")
        if offline_registry.missing():
            raise Failure(offline_registry.missing())
        if os.path.exists(args.work):
            shutil.rmtree(args.work)
        started = time.monotonic()
        if args.scenario == "package":
            scenario_package(args)
        else:
            if not args.compiler or not os.path.exists(args.compiler):
                raise Skip(f"{args.compiler} is not there")
            if not os.path.isdir(args.package or ""):
                raise Failure(f"no unpacked package at {args.package} (the cargo.package test "
                              "makes it)")
            scenario_project(args)
        print(f"{args.scenario}: passed in {time.monotonic() - started:.0f} s "
              f"(log: {os.path.join(args.work, 'cargo.log')})")
        return 0

    return exit_status(body, lambda: "(every cargo command and its output: "
                                     f"{os.path.join(args.work, 'cargo.log')})")


if __name__ == "__main__":
    sys.exit(main())
