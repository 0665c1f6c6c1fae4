//! Compiles the engine (the C++ in `engine/`, copied from the repository's `host/`, `syntax/`
//! and `src/`) into a static library that the proc-macro crate links: in parallel, with the
//! system C++ compiler, with nothing but what this package holds.
//!
//! Environment read: `CXX` (the C++20 compiler, default `c++`), `AR` (default `ar`),
//! `QUARVEX_DOCS_BASE_URL` (scheme and host of the manual-page links; the engine's default
//! when unset), `NUM_JOBS` (set by Cargo).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Output, Stdio};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

const DEFAULT_DOCS_BASE_URL: &str = "https://docs.example.org";
const ENGINE_FOLDERS: &[&str] = &["host", "syntax", "src"];
const LIBRARY: &str = "quarvex_engine";

fn main() {
    let manifest_dir = path_from_env("CARGO_MANIFEST_DIR");
    let out_dir = path_from_env("OUT_DIR");
    let engine = manifest_dir.join("engine");
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=engine");
    for variable in ["CXX", "AR", "QUARVEX_DOCS_BASE_URL"] {
        println!("cargo:rerun-if-env-changed={}", variable);
    }

    let docs_base_url = match env::var("QUARVEX_DOCS_BASE_URL") {
        Ok(url) => url,
        Err(env::VarError::NotPresent) => DEFAULT_DOCS_BASE_URL.to_owned(),
        Err(env::VarError::NotUnicode(_)) => fail("QUARVEX_DOCS_BASE_URL is not valid UTF-8"),
    };
    if let Err(problem) = check_docs_base_url(&docs_base_url) {
        fail(&problem);
    }

    let cxx = env::var_os("CXX").unwrap_or_else(|| "c++".into());

    let sources = engine_sources(&engine);
    let objects_dir = out_dir.join("objects");
    if let Err(error) = fs::create_dir_all(&objects_dir) {
        fail(&format!("cannot create {}: {}", objects_dir.display(), error));
    }
    let mut flags: Vec<OsString> = [
        "-std=c++20",
        "-O1",
        "-fPIC",
        "-fvisibility=hidden",
        "-fvisibility-inlines-hidden",
        "-fstack-protector-strong",
    ]
    .iter()
    .map(OsString::from)
    .collect();
    let mut include = OsString::from("-I");
    include.push(&engine);
    flags.push(include);
    // The library root alone reads the URL (as in the CMake build), so a new URL recompiles
    // only that folder. It was checked above: no quote or backslash can end the string early.
    let mut root_flags = flags.clone();
    root_flags.push(format!("-DQUARVEX_DOCS_BASE_URL=\"{}\"", docs_base_url).into());
    let jobs: Vec<Job> = sources
        .iter()
        .map(|source| {
            let folder = source.parent().and_then(Path::file_name).unwrap_or_default();
            let flags = if folder == "src" { &root_flags } else { &flags };
            Job::new(source, folder, flags, &objects_dir)
        })
        .collect();
    // The C++20 check runs beside the compiles; when it fails, its message is the one shown.
    let (checked, compiled) = thread::scope(|scope| {
        let check = scope.spawn(|| check_compiler(&cxx, &out_dir));
        let compiled = compile_all(&cxx, &jobs);
        (check.join().unwrap_or_else(|_| Err("the C++20 check panicked".into())), compiled)
    });
    if let Err(message) = checked.and(compiled) {
        fail(&message);
    }
    let objects: Vec<&PathBuf> = jobs.iter().map(|job| &job.object).collect();

    let archive = out_dir.join(format!("lib{}.a", LIBRARY));
    let _ = fs::remove_file(&archive);
    let ar = env::var_os("AR").unwrap_or_else(|| "ar".into());
    let mut command = Command::new(&ar);
    command.arg("crs").arg(&archive).args(objects);
    run(&mut command, "archiving the engine", "AR");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", LIBRARY);
    // The engine's C++ runtime goes in statically: the compiler, or a loader with
    // RTLD_DEEPBIND, then sees no C++ symbols of this library (rustc exports only the macro).
    let libstdcxx = runtime_library(&cxx);
    println!("cargo:rustc-link-search=native={}", libstdcxx.display());
    println!("cargo:rustc-link-lib=static=stdc++");
}

/// Only `http(s)://host[:port]`: the URL goes verbatim into a Markdown link and a C++ string.
fn check_docs_base_url(url: &str) -> Result<(), String> {
    let rest = url
        .strip_prefix("https://")
        .or_else(|| url.strip_prefix("http://"))
        .ok_or_else(|| {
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

/// Stops with a clear message unless `cxx` compiles C++20.
fn check_compiler(cxx: &OsString, out_dir: &Path) -> Result<(), String> {
    let probe = out_dir.join("cxx20-probe.cpp");
    let text = "#if __cplusplus < 202002L\n#error not C++20\n#endif\n#include <span>\nint main() {}\n";
    fs::write(&probe, text).map_err(|error| format!("cannot write {}: {}", probe.display(), error))?;
    let output = Command::new(cxx)
        .args(["-std=c++20", "-fsyntax-only"])
        .arg(&probe)
        .stdin(Stdio::null())
        .output();
    match output {
        Ok(output) if output.status.success() => Ok(()),
        Ok(output) => Err(format!(
            "the C++ compiler {:?} does not compile C++20; set CXX to a C++20 compiler (g++ 10 \
             or later, clang++ 12 or later):\n{}",
            cxx,
            String::from_utf8_lossy(&output.stderr)
        )),
        Err(error) => Err(format!(
            "no C++ compiler: cannot run {:?} ({}); install one or set CXX to a C++20 compiler",
            cxx, error
        )),
    }
}

/// The engine's `.cpp` files, in a stable order.
fn engine_sources(engine: &Path) -> Vec<PathBuf> {
    let mut sources = Vec::new();
    for folder in ENGINE_FOLDERS {
        let dir = engine.join(folder);
        let entries = fs::read_dir(&dir).unwrap_or_else(|error| {
            fail(&format!("cannot read {} ({}): the package is incomplete", dir.display(), error))
        });
        for entry in entries.flatten() {
            let path = entry.path();
            if path.extension().map_or(false, |e| e == "cpp") {
                sources.push(path);
            }
        }
    }
    sources.sort();
    if sources.is_empty() {
        fail(&format!("no C++ sources under {}", engine.display()));
    }
    sources
}

/// One engine source and what compiling it makes: the object, the headers it read (as the
/// compiler lists them) and the flags it was compiled with.
struct Job {
    source: PathBuf,
    object: PathBuf,
    depfile: PathBuf,
    stamp: PathBuf,
    flags: Vec<OsString>,
}

impl Job {
    fn new(source: &Path, folder: &std::ffi::OsStr, flags: &[OsString], dir: &Path) -> Job {
        let mut name = folder.to_os_string();
        name.push("-");
        name.push(source.file_stem().unwrap_or_default());
        let object = dir.join(with_suffix(&name, ".o"));
        Job {
            source: source.to_path_buf(),
            depfile: dir.join(with_suffix(&name, ".d")),
            stamp: dir.join(with_suffix(&name, ".flags")),
            object,
            flags: flags.to_vec(),
        }
    }

    fn flags_text(&self, cxx: &OsString) -> String {
        let mut text = format!("{:?}", cxx);
        for flag in &self.flags {
            text.push_str(&format!(" {:?}", flag));
        }
        text
    }

    /// True when the object is newer than the source and every header it read, and was made
    /// with the same compiler and flags: a rebuild after one touched file compiles that file.
    fn is_up_to_date(&self, cxx: &OsString) -> bool {
        let built = match fs::metadata(&self.object).and_then(|m| m.modified()) {
            Ok(time) => time,
            Err(_) => return false,
        };
        if fs::read_to_string(&self.stamp).ok().as_deref() != Some(&self.flags_text(cxx)) {
            return false;
        }
        let deps = match fs::read_to_string(&self.depfile) {
            Ok(text) => text,
            Err(_) => return false,
        };
        // `object: source header... \` lines; a space inside a path is written `\ `.
        let deps = deps.replace("\\\n", " ").replace("\\ ", "\u{0}");
        let listed = match deps.split_once(": ") {
            Some((_, listed)) => listed,
            None => return false,
        };
        listed.split_whitespace().all(|dep| {
            let path = dep.replace('\u{0}', " ");
            fs::metadata(&path).and_then(|m| m.modified()).map_or(false, |time| time <= built)
        })
    }

    fn compile(&self, cxx: &OsString) -> Result<(), String> {
        let _ = fs::remove_file(&self.stamp);
        let mut command = Command::new(cxx);
        command.args(&self.flags).arg("-MMD").arg("-MF").arg(&self.depfile);
        command.arg("-c").arg(&self.source).arg("-o").arg(&self.object);
        output_of(&mut command, "compiling the engine", "CXX")?;
        fs::write(&self.stamp, self.flags_text(cxx))
            .map_err(|error| format!("cannot write {}: {}", self.stamp.display(), error))
    }
}

fn with_suffix(name: &std::ffi::OsStr, suffix: &str) -> OsString {
    let mut name = name.to_os_string();
    name.push(suffix);
    name
}

/// Compiles the sources whose objects are out of date, on as many threads as Cargo allows,
/// the largest first (they set the wall time); the first failure stops the others.
fn compile_all(cxx: &OsString, jobs: &[Job]) -> Result<(), String> {
    let mut pending: Vec<(u64, &Job)> = jobs
        .iter()
        .filter(|job| !job.is_up_to_date(cxx))
        .map(|job| (fs::metadata(&job.source).map_or(0, |m| m.len()), job))
        .collect();
    if pending.is_empty() {
        return Ok(());
    }
    pending.sort_by(|a, b| b.0.cmp(&a.0));
    let pending: Vec<&Job> = pending.into_iter().map(|(_, job)| job).collect();
    let threads = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .clamp(1, pending.len());
    let next = AtomicUsize::new(0);
    let failure: Mutex<Option<String>> = Mutex::new(None);
    thread::scope(|scope| {
        for _ in 0..threads {
            scope.spawn(|| loop {
                let index = next.fetch_add(1, Ordering::Relaxed);
                if index >= pending.len() || failure.lock().map_or(true, |f| f.is_some()) {
                    break;
                }
                if let Err(message) = pending[index].compile(cxx) {
                    if let Ok(mut slot) = failure.lock() {
                        slot.get_or_insert(message);
                    }
                }
            });
        }
    });
    match failure.into_inner().ok().flatten() {
        Some(message) => Err(message),
        None => Ok(()),
    }
}

/// The folder of the C++ compiler's static libstdc++.
fn runtime_library(cxx: &OsString) -> PathBuf {
    let output = Command::new(cxx).arg("-print-file-name=libstdc++.a").output();
    if let Ok(output) = output {
        let path = PathBuf::from(String::from_utf8_lossy(&output.stdout).trim());
        if output.status.success() && path.is_absolute() && path.is_file() {
            if let Some(dir) = path.parent() {
                return dir.to_path_buf();
            }
        }
    }
    fail(&format!(
        "{:?} has no static libstdc++ (libstdc++.a); install it (Debian: libstdc++-12-dev) or \
         set CXX to a g++ that has one",
        cxx
    ))
}

fn output_of(command: &mut Command, what: &str, variable: &str) -> Result<Output, String> {
    match command.stdin(Stdio::null()).output() {
        Ok(output) if output.status.success() => Ok(output),
        Ok(output) => Err(format!(
            "{} failed ({}): {:?}\n{}{}",
            what,
            output.status,
            command,
            String::from_utf8_lossy(&output.stdout),
            String::from_utf8_lossy(&output.stderr)
        )),
        Err(error) => Err(format!(
            "{}: cannot run {:?} ({}); set {} to the program to use",
            what,
            command.get_program(),
            error,
            variable
        )),
    }
}

fn run(command: &mut Command, what: &str, variable: &str) {
    if let Err(message) = output_of(command, what, variable) {
        fail(&message);
    }
}

fn path_from_env(name: &str) -> PathBuf {
    env::var_os(name)
        .map(PathBuf::from)
        .unwrap_or_else(|| fail(&format!("{} is not set: this is a Cargo build script", name)))
}

fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}
