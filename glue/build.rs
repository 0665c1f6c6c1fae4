//! Compiles the engine (the C++ of `host/`, `syntax/`, `src/` and `glue/`) into a static library
//! that the proc-macro crate links, with the `cc` crate: its compiler and flag conventions, its
//! MSVC and Apple rules, Cargo's jobserver and Cargo's optimisation level.
//!
//! A proc-macro is host code: Cargo runs this script with `TARGET` set to the host even under
//! `--target`, so `cc` reads `CXX_<host triple>`, `HOST_CXX`, then `CXX` (and the same for
//! `CXXFLAGS`, `AR`, `CXXSTDLIB`). `QUARVEX_DOCS_BASE_URL` (scheme and host of the manual-page
//! links) has the engine's default when unset. The language level, defines, visibility and
//! hardening come from `engine-flags.txt`, which the CMake build of the direct plug-in reads too.

use std::env;
use std::fs;
use std::io::ErrorKind;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Stdio};

const DEFAULT_DOCS_BASE_URL: &str = "https://docs.example.org";
const ENGINE_FOLDERS: &[&str] = &["host", "syntax", "src", "glue"];
const ENGINE_FLAGS: &str = "engine-flags.txt";
/// The variables `cc` reads for this build, each also as `<NAME>_<triple>` and `HOST_<NAME>`.
const CC_VARIABLES: &[&str] =
    &["CXX", "CXXFLAGS", "CXXSTDLIB", "AR", "ARFLAGS", "CRATE_CC_NO_DEFAULTS"];
/// Preprocessed by the compiler before the build: only a C++20 compiler takes it, and its output
/// says which standard library the compiler uses.
const PROBE: &str = "#if __cplusplus < 202002L\n#error not C++20\n#endif\n#include <span>\n\
                     #include <version>\n#ifdef _LIBCPP_VERSION\nquarvex_probe_libcxx\n#endif\n";

fn main() {
    let manifest_dir = path_from_env("CARGO_MANIFEST_DIR");
    let out_dir = path_from_env("OUT_DIR");
    // The proc-macro runs inside the compiler on this machine, whatever `--target` says; Cargo
    // runs this script with TARGET = HOST, so cc takes the host's compiler and flags.
    let host =
        env::var("HOST").unwrap_or_else(|_| fail("HOST is not set: this is a Cargo build script"));
    for folder in ENGINE_FOLDERS.iter().chain(&[ENGINE_FLAGS]) {
        println!("cargo:rerun-if-changed={}", folder);
    }
    println!("cargo:rerun-if-env-changed=QUARVEX_DOCS_BASE_URL");
    for name in CC_VARIABLES {
        for variable in cc_names(name, &host) {
            println!("cargo:rerun-if-env-changed={}", variable);
        }
    }

    let docs_base_url = match env::var("QUARVEX_DOCS_BASE_URL") {
        Ok(url) => url,
        Err(env::VarError::NotPresent) => DEFAULT_DOCS_BASE_URL.to_owned(),
        Err(env::VarError::NotUnicode(_)) => fail("QUARVEX_DOCS_BASE_URL is not valid UTF-8"),
    };
    if let Err(problem) = check_docs_base_url(&docs_base_url) {
        fail(&problem);
    }
    let flags = read_engine_flags(&manifest_dir.join(ENGINE_FLAGS));

    let mut build = cc::Build::new();
    build
        .cpp(true)
        // The CMake build holds the engine to its warnings; a user can do nothing about them.
        .warnings(false)
        .extra_warnings(false)
        .include(&manifest_dir)
        .files(engine_units(&manifest_dir, &out_dir))
        // Checked above: no quote or backslash can end the string early.
        .define("QUARVEX_DOCS_BASE_URL", format!("\"{}\"", docs_base_url).as_str());
    for define in &flags.defines {
        match define.split_once('=') {
            Some((name, value)) => build.define(name, value),
            None => build.define(define, None),
        };
    }
    let msvc = compiler(&build).is_like_msvc();
    if msvc {
        // Exceptions as C++ specifies them, and __cplusplus telling the truth; cc chooses the
        // runtime library (/MT or /MD) by Rust's crt-static target feature.
        build.flag(&format!("/std:{}", flags.std)).flag("/EHsc").flag("/Zc:__cplusplus");
    } else {
        build.flag(&format!("-std={}", flags.std));
        if let Some(visibility) = &flags.visibility {
            build.flag(&format!("-fvisibility={}", visibility)).flag("-fvisibility-inlines-hidden");
        }
        for flag in &flags.hardening {
            build.flag(flag);
        }
    }

    let libcxx = check_compiler(&compiler(&build), msvc, &out_dir);
    let runtime = link_runtime(&mut build, &host, msvc, libcxx);
    if let Err(error) = build.try_compile("quarvex_engine") {
        fail(&format!("compiling the engine failed: {}", error));
    }
    // After the engine, which needs them: a linker reads archives in order.
    for lines in runtime {
        println!("{}", lines);
    }
}

/// The compile settings that the plug-in's CMake build shares.
struct EngineFlags {
    std: String,
    defines: Vec<String>,
    visibility: Option<String>,
    hardening: Vec<String>,
}

fn read_engine_flags(path: &Path) -> EngineFlags {
    let text = fs::read_to_string(path).unwrap_or_else(|error| {
        fail(&format!("cannot read {} ({}): the package is incomplete", path.display(), error))
    });
    let mut flags = EngineFlags {
        std: String::new(),
        defines: Vec::new(),
        visibility: None,
        hardening: Vec::new(),
    };
    for line in text.lines().map(str::trim).filter(|l| !l.is_empty() && !l.starts_with('#')) {
        match line.split_once(' ').map(|(key, value)| (key, value.trim().to_owned())) {
            Some(("std", value)) => flags.std = value,
            Some(("define", value)) => flags.defines.push(value),
            Some(("visibility", value)) => flags.visibility = Some(value),
            Some(("hardening", value)) => flags.hardening.push(value),
            _ => fail(&format!("{}: unknown setting '{}'", path.display(), line)),
        }
    }
    if flags.std.is_empty() {
        fail(&format!("{} names no language level (std)", path.display()));
    }
    flags
}

/// Only `http(s)://host[:port]`: the URL goes verbatim into a Markdown link and a C++ string.
fn check_docs_base_url(url: &str) -> Result<(), String> {
    let rest =
        url.strip_prefix("https://").or_else(|| url.strip_prefix("http://")).ok_or_else(|| {
            format!("QUARVEX_DOCS_BASE_URL must start with http:// or https:// (got '{}')", url)
        })?;
    if rest.contains('/') {
        return Err(format!(
            "QUARVEX_DOCS_BASE_URL must be a scheme and a host only, without a path or trailing \
             slash (got '{}')",
            url
        ));
    }
    let (host, port) = match rest.rsplit_once(':') {
        Some((host, port)) => (host, Some(port)),
        None => (rest, None),
    };
    let label_ok = |label: &str| {
        !label.is_empty()
            && label.bytes().all(|b| b.is_ascii_alphanumeric() || b == b'-')
            && !label.starts_with('-')
            && !label.ends_with('-')
    };
    let port_ok = port.map_or(true, |p| !p.is_empty() && p.bytes().all(|b| b.is_ascii_digit()));
    if !host.split('.').all(label_ok) || !port_ok {
        return Err(format!(
            "QUARVEX_DOCS_BASE_URL has an invalid host name or port: '{}' (expected letters, \
             digits, hyphens and dots, then an optional :PORT)",
            url
        ));
    }
    if let Some(port) = port {
        if port.parse::<u32>().map_or(true, |p| p == 0 || p > 65535) {
            return Err(format!("QUARVEX_DOCS_BASE_URL has a port out of range: '{}'", url));
        }
    }
    Ok(())
}

fn compiler(build: &cc::Build) -> cc::Tool {
    build.try_get_compiler().unwrap_or_else(|error| fail(&format!("no C++ compiler: {}", error)))
}

/// Stops with a clear message unless the compiler, with every flag of the build, preprocesses
/// the C++20 probe; tells whether its standard library is libc++.
fn check_compiler(tool: &cc::Tool, msvc: bool, out_dir: &Path) -> bool {
    let probe = out_dir.join("cxx20-probe.cpp");
    if let Err(error) = fs::write(&probe, PROBE) {
        fail(&format!("cannot write {}: {}", probe.display(), error));
    }
    let mut command = tool.to_command();
    command.arg(if msvc { "/E" } else { "-E" }).arg(&probe);
    let output = command.stdin(Stdio::null()).output();
    let name = tool.path().display();
    let output = match output {
        Ok(output) => output,
        Err(error) if error.kind() == ErrorKind::NotFound => fail(&format!(
            "no C++ compiler: cannot run {} ({}); install one or set CXX to a C++20 compiler",
            name, error
        )),
        Err(error) => fail(&format!("the C++20 check cannot run {} ({})", name, error)),
    };
    if !output.status.success() {
        let messages = String::from_utf8_lossy(&output.stderr);
        eprintln!("{}", messages);
        let first = messages.lines().find(|line| line.contains("error")).unwrap_or("").trim();
        fail(&format!(
            "the C++ compiler {} does not compile C++20; set CXX to a C++20 compiler (g++ 11 or \
             later, clang++ 14 or later, MSVC 19.29 or later): {}",
            name, first
        ));
    }
    String::from_utf8_lossy(&output.stdout).contains("quarvex_probe_libcxx")
}

/// The engine's C++ runtime, by the platform's rules: what `cc` links itself is chosen here,
/// and the static libraries to link after the engine are given back. `CXXSTDLIB` (as `cc`
/// reads it) overrides.
fn link_runtime(build: &mut cc::Build, host: &str, msvc: bool, libcxx: bool) -> Vec<String> {
    let chosen = cc_names("CXXSTDLIB", host).iter().any(|name| env::var_os(name).is_some());
    if msvc || chosen {
        // MSVC links its runtime by the /MT or /MD that cc chose.
        return Vec::new();
    }
    if libcxx {
        // macOS (Apple clang), or clang with -stdlib=libc++: libc++ is the system's shared
        // library there, as every C++ crate on macOS links it.
        build.cpp_link_stdlib("c++");
        return Vec::new();
    }
    // libstdc++ (Linux, MinGW): statically, so that the compiler, or a loader with
    // RTLD_DEEPBIND, sees no C++ symbols of this library (rustc exports only the macro's two
    // symbols from a proc-macro) and a MinGW DLL needs no libstdc++ DLL beside it.
    build.cpp_link_stdlib(None);
    let mut libraries = vec![static_library(build, "stdc++").unwrap_or_else(|| {
        fail(&format!(
            "{} has no static libstdc++ (libstdc++.a); install it (Debian: libstdc++-12-dev) or \
             set CXXSTDLIB=stdc++ to link the shared one",
            compiler(build).path().display()
        ))
    })];
    if host.contains("windows-gnu") {
        // MinGW's stack protector lives in libssp, not in the C library: statically too, so
        // that the DLL needs no libssp-0.dll. And GNU ld exports every global symbol of a DLL
        // that marks none for export, the engine's and libstdc++'s included: none that comes
        // from an archive.
        libraries.extend(static_library(build, "ssp"));
        println!("cargo:rustc-link-arg=-Wl,--exclude-libs,ALL");
    }
    libraries
}

/// `cargo:` lines that link the compiler's `lib<name>.a` statically, if it has one.
fn static_library(build: &cc::Build, name: &str) -> Option<String> {
    let mut command = compiler(build).to_command();
    let output = command.arg(format!("-print-file-name=lib{}.a", name)).stdin(Stdio::null());
    let path = output
        .output()
        .ok()
        .filter(|output| output.status.success())
        .map(|output| PathBuf::from(String::from_utf8_lossy(&output.stdout).trim()))
        .filter(|path| path.is_absolute() && path.is_file())?;
    Some(format!(
        "cargo:rustc-link-search=native={}\ncargo:rustc-link-lib=static={}",
        path.parent()?.display(),
        name
    ))
}

/// The names under which cc looks `name` up for a build on `host`.
fn cc_names(name: &str, host: &str) -> [String; 4] {
    [
        format!("{}_{}", name, host),
        format!("{}_{}", name, host.replace('-', "_")),
        format!("HOST_{}", name),
        name.to_owned(),
    ]
}

/// The engine's `.cpp` files, relative to the package, in a stable order.
fn engine_sources(engine: &Path) -> Vec<PathBuf> {
    let mut sources = Vec::new();
    for folder in ENGINE_FOLDERS {
        let dir = engine.join(folder);
        let entries = fs::read_dir(&dir).unwrap_or_else(|error| {
            fail(&format!("cannot read {} ({}): the package is incomplete", dir.display(), error))
        });
        for entry in entries.flatten() {
            let name = entry.file_name();
            if Path::new(&name).extension().map_or(false, |e| e == "cpp") {
                sources.push(Path::new(folder).join(name));
            }
        }
    }
    sources.sort();
    if sources.is_empty() {
        fail(&format!("no C++ sources under {}", engine.display()));
    }
    sources
}

/// The engine's files in a few translation units, one per compiler that Cargo lets this script
/// run, at most `MAX_UNITS`: a unit reads the standard and the grammar's headers once for all
/// its files, which at opt-level 0 costs a file far more than its own code. The engine's files
/// define no internal name twice, so any grouping compiles (a test builds them as one unit).
/// Units are balanced by bytes; the same files and job count give the same units, each written
/// only when it changes.
fn engine_units(engine: &Path, out_dir: &Path) -> Vec<PathBuf> {
    const MAX_UNITS: usize = 4;
    let jobs = env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok()).unwrap_or(1);
    let mut sources: Vec<(u64, PathBuf)> = engine_sources(engine)
        .into_iter()
        .map(|source| (fs::metadata(engine.join(&source)).map_or(0, |m| m.len()), source))
        .collect();
    let count = jobs.clamp(1, MAX_UNITS).min(sources.len());
    // Largest first, each into the unit with the fewest bytes so far.
    sources.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(&b.1)));
    let mut units: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); count];
    for (size, source) in sources {
        let unit = units.iter_mut().min_by_key(|unit| unit.0).expect("at least one unit");
        unit.0 += size;
        unit.1.push(source);
    }
    let mut paths = Vec::new();
    for (index, (_, mut files)) in units.into_iter().enumerate() {
        files.sort();
        let mut text = String::from("// The engine's files compiled together (glue/build.rs).\n");
        for file in &files {
            // Found through the package's include folder.
            let file = file.to_string_lossy().replace('\\', "/");
            text.push_str(&format!("#include \"{}\"\n", file));
        }
        let path = out_dir.join(format!("engine_unit_{}.cpp", index));
        if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
            if let Err(error) = fs::write(&path, &text) {
                fail(&format!("cannot write {}: {}", path.display(), error));
            }
        }
        paths.push(path);
    }
    paths
}

fn path_from_env(name: &str) -> PathBuf {
    env::var_os(name)
        .map(PathBuf::from)
        .unwrap_or_else(|| fail(&format!("{} is not set: this is a Cargo build script", name)))
}

/// Stops the build with `message`: as one `cargo::error` line where Cargo has it (1.84 and
/// later show it without the script's output), else on standard error with a failing exit,
/// which every Cargo reports.
fn fail(message: &str) -> ! {
    if cargo_has_error_directive() {
        println!("cargo::error={}", message.replace('\n', " "));
        process::exit(0);
    }
    eprintln!("error: {}", message);
    process::exit(1);
}

/// Whether the Cargo that runs this script (its path is `CARGO`) is 1.84 or later. Older ones
/// ignore `cargo::error` or take it for metadata, and the build would go on without the engine.
fn cargo_has_error_directive() -> bool {
    let cargo = match env::var_os("CARGO") {
        Some(cargo) => cargo,
        None => return false,
    };
    let output = Command::new(cargo).arg("-V").stdin(Stdio::null()).stderr(Stdio::null()).output();
    let text = match output {
        Ok(output) if output.status.success() => {
            String::from_utf8_lossy(&output.stdout).into_owned()
        }
        _ => return false,
    };
    // "cargo 1.95.0 (f2d3ce0bd 2026-03-21)", "cargo 1.97.0-nightly (...)"
    let mut numbers = text.split_whitespace().nth(1).unwrap_or("").split(|c| c == '.' || c == '-');
    let major = numbers.next().and_then(|n| n.parse::<u32>().ok());
    let minor = numbers.next().and_then(|n| n.parse::<u32>().ok());
    matches!((major, minor), (Some(major), Some(minor)) if (major, minor) >= (1, 84))
}
