//! Builds the C++ plug-in `libquarvex_macros.so` with CMake for the compiler that Cargo runs and
//! puts its folder on the crate search path, where `extern crate quarvex_macros` finds it.
//!
//! rustc loads a proc-macro library only when its metadata was written by the very same
//! compiler build, so the plug-in is built here, per compiler, rather than once. Cargo keeps a
//! separate OUT_DIR for every compiler version, so switching toolchains never mixes builds.
//!
//! rustdoc gets no search path from build scripts, so `cargo doc` of a crate that uses the
//! attribute finds the plug-in only among Cargo's own dependency files: a second copy goes
//! there, named per compiler so that the builds of two toolchains in one target folder
//! stay apart.
//!
//! Environment read: `RUSTC` (set by Cargo), `CMAKE` (the cmake to run, default `cmake` on
//! PATH) and `QUARVEX_DOCS_BASE_URL` (the documentation site of the generated links; the
//! library's default when unset).

use std::collections::hash_map::DefaultHasher;
use std::env;
use std::ffi::OsString;
use std::fs;
use std::hash::{Hash, Hasher};
use std::io;
use std::path::{Path, PathBuf};
use std::process::{self, Command};

/// What the plug-in is built from, relative to the repository root.
const LIBRARY_SOURCES: &[&str] = &["CMakeLists.txt", "cmake", "host", "syntax", "src"];

/// Settings passed on to CMake; a change in any of them re-runs this script.
const PASSED_SETTINGS: &[&str] = &["QUARVEX_DOCS_BASE_URL"];

const LIBRARY_FILE: &str = "libquarvex_macros.so";

fn main() {
    // The compiler loads the plug-in into itself, and the plug-in is made for x86-64 Linux.
    let host = env::var("HOST").unwrap_or_default();
    if host != "x86_64-unknown-linux-gnu" {
        fail(&format!(
            "the quarvex_macros plug-in runs in x86_64-unknown-linux-gnu compilers only; this \
             compiler's host is '{host}'"
        ));
    }
    let manifest_dir = path_from_env("CARGO_MANIFEST_DIR");
    let out_dir = path_from_env("OUT_DIR");
    let source_dir = repository_root(&manifest_dir);
    let rustc = compiler();
    let cmake = env::var_os("CMAKE").unwrap_or_else(|| "cmake".into());

    for source in LIBRARY_SOURCES {
        println!(
            "cargo:rerun-if-changed={}",
            source_dir.join(source).display()
        );
    }
    for file in compiler_files(&rustc) {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    println!("cargo:rerun-if-env-changed=CMAKE");
    for setting in PASSED_SETTINGS {
        println!("cargo:rerun-if-env-changed={setting}");
    }

    let build_dir = out_dir.join("build");
    configure(&cmake, &source_dir, &build_dir, &rustc);
    let jobs = env::var("NUM_JOBS").unwrap_or_else(|_| "1".into());
    run(
        Command::new(&cmake).arg("--build").arg(&build_dir).args([
            "--target",
            "quarvex_macros",
            "--parallel",
            &jobs,
        ]),
        "building the plug-in",
    );

    // A folder that holds nothing but the plug-in: every file in a crate search path is a
    // candidate for rustc's crate lookup and for the linker.
    let library = build_dir.join(LIBRARY_FILE);
    let lib_dir = out_dir.join("lib");
    if let Err(error) = fs::create_dir_all(&lib_dir) {
        fail(&format!("cannot create {}: {error}", lib_dir.display()));
    }
    copy_library(&library, &lib_dir.join(LIBRARY_FILE));
    println!("cargo:rustc-link-search=all={}", lib_dir.display());

    match dependency_dir(&out_dir) {
        Some(deps) => {
            let name = format!("libquarvex_macros-{}.so", compiler_tag(&rustc));
            copy_library(&library, &deps.join(name));
        }
        None => println!(
            "cargo:warning=no Cargo dependency folder above {}: `cargo doc` of crates that use \
             #[corresponds] will not find the plug-in",
            out_dir.display()
        ),
    }
}

/// Copies under a temporary name first: a compiler that still has the old file loaded keeps
/// its mapping, which rewriting the file in place would change under it.
fn copy_library(from: &Path, to: &Path) {
    let mut partial = to.as_os_str().to_owned();
    partial.push(".partial");
    let partial = PathBuf::from(partial);
    if let Err(error) = fs::copy(from, &partial).and_then(|_| fs::rename(&partial, to)) {
        fail(&format!(
            "cannot copy {} to {}: {error}",
            from.display(),
            to.display()
        ));
    }
}

/// `<profile>/deps` for an OUT_DIR of `<profile>/build/<package>-<hash>/out`: the folder that
/// rustc and rustdoc search for the dependencies of dependencies.
fn dependency_dir(out_dir: &Path) -> Option<PathBuf> {
    let build = out_dir.parent()?.parent()?;
    if build.file_name()? != "build" {
        return None;
    }
    let deps = build.parent()?.join("deps");
    deps.is_dir().then_some(deps)
}

/// A short name for the compiler build, from its `-vV` text: the same for one build of
/// rustc, different for any other.
fn compiler_tag(rustc: &Path) -> String {
    let version = match Command::new(rustc).arg("-vV").output() {
        Ok(output) if output.status.success() => output.stdout,
        _ => fail(&format!("cannot run {} -vV", rustc.display())),
    };
    let mut hasher = DefaultHasher::new();
    version.hash(&mut hasher);
    format!("{:016x}", hasher.finish())
}

/// The repository that holds this package at cargo/quarvex, as a path or git dependency.
fn repository_root(manifest_dir: &Path) -> PathBuf {
    let root = manifest_dir.join("../..");
    if !root.join("CMakeLists.txt").is_file() || !root.join("host").is_dir() {
        fail(&format!(
            "the C++ sources of quarvex_macros are not at {}: the quarvex package builds the \
             plug-in from the repository it lives in, so use it as a path or git dependency \
             (a vendored or published copy of the package alone has no sources)",
            root.display()
        ));
    }
    root.canonicalize().unwrap_or(root)
}

/// The compiler Cargo compiles with, as an absolute path when Cargo gives a bare name, so
/// that CMake and the checks of later builds run the same program.
fn compiler() -> PathBuf {
    let rustc = PathBuf::from(env::var_os("RUSTC").unwrap_or_else(|| "rustc".into()));
    if rustc.components().count() > 1 {
        return rustc;
    }
    env::var_os("PATH")
        .into_iter()
        .flat_map(|paths| env::split_paths(&paths).collect::<Vec<_>>())
        .map(|dir| dir.join(&rustc))
        .find(|candidate| candidate.is_file())
        .unwrap_or(rustc)
}

/// The files whose change means another compiler: the one Cargo names, which may be a
/// toolchain manager's proxy, and the binary in the compiler's own sysroot behind it.
fn compiler_files(rustc: &Path) -> Vec<PathBuf> {
    let mut files = vec![rustc.to_path_buf()];
    if let Ok(output) = Command::new(rustc).args(["--print", "sysroot"]).output() {
        if output.status.success() {
            let sysroot = String::from_utf8_lossy(&output.stdout).trim().to_string();
            let binary = Path::new(&sysroot).join("bin/rustc");
            if binary.is_file() && binary != rustc {
                files.push(binary);
            }
        }
    }
    files.retain(|file| file.is_file());
    files
}

fn configure(cmake: &OsString, source_dir: &Path, build_dir: &Path, rustc: &Path) {
    let mut command = Command::new(cmake);
    command.arg("-S").arg(source_dir).arg("-B").arg(build_dir);
    // A configured folder keeps the generator it was made with.
    if !build_dir.join("CMakeCache.txt").is_file() {
        command.args([
            "-G",
            if on_path("ninja") {
                "Ninja"
            } else {
                "Unix Makefiles"
            },
        ]);
    }
    command.arg(format!("-DQUARVEX_RUSTC={}", rustc.display()));
    command.arg("-DQUARVEX_TESTS=OFF");
    for setting in PASSED_SETTINGS {
        match env::var_os(setting) {
            Some(value) => {
                let mut definition = OsString::from(format!("-D{setting}="));
                definition.push(value);
                command.arg(definition);
            }
            // Back to the library's default once the variable is gone.
            None => {
                command.arg(format!("-U{setting}"));
            }
        }
    }
    run(&mut command, "configuring the plug-in's build");
}

fn on_path(program: &str) -> bool {
    env::var_os("PATH")
        .is_some_and(|paths| env::split_paths(&paths).any(|dir| dir.join(program).is_file()))
}

/// Runs a build tool with its output on stderr: Cargo reads the script's stdout for
/// instructions, and shows stderr when the build fails.
fn run(command: &mut Command, what: &str) {
    command.stdout(io::stderr());
    match command.status() {
        Ok(status) if status.success() => {}
        Ok(status) => fail(&format!("{what} failed ({status}): {command:?}")),
        Err(error) => fail(&format!(
            "{what}: cannot run {:?} ({error}); the quarvex package needs CMake 3.25 or later, \
             a C++20 compiler and ninja or make",
            command.get_program()
        )),
    }
}

fn path_from_env(name: &str) -> PathBuf {
    env::var_os(name)
        .map(PathBuf::from)
        .unwrap_or_else(|| fail(&format!("{name} is not set: this is a Cargo build script")))
}

fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    process::exit(1);
}
