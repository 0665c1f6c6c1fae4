//! Compiles the engine (the C++ of `host/`, `syntax/`, `src/` and `glue/`) into a static library
//! that the proc-macro crate links: in parallel, with the system C++ compiler, with nothing but
//! what this package holds.
//!
//! Environment read: `CXX` (the C++20 compiler, default `c++`), `AR` (default `ar`),
//! `QUARVEX_DOCS_BASE_URL` (scheme and host of the manual-page links; the engine's default
//! when unset), `NUM_JOBS` (set by Cargo).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, ExitStatus, Output, Stdio};
use std::thread;
use std::time::Duration;

const DEFAULT_DOCS_BASE_URL: &str = "https://docs.example.org";
const ENGINE_FOLDERS: &[&str] = &["host", "syntax", "src", "glue"];
const LIBRARY: &str = "quarvex_engine";
/// What reading the headers costs one compile, in milliseconds of g++ 12 at -O1: every compile
/// pays it once, however many files its unit holds.
const HEADER_COST: u64 = 1_000;
/// What each of the engine's larger files costs to compile beyond the headers (milliseconds of
/// g++ 12 at -O1, measured), to balance the units: a file's bytes say little about the templates
/// it instantiates. Only the build's speed depends on these; a file not listed counts 0.1 ms
/// per byte.
const COMPILE_COST: &[(&str, u64)] = &[
    ("glue/glue_backend.cpp", 1_100),
    ("glue/literal_text.cpp", 650),
    ("host/token_model.cpp", 650),
    ("src/corresponds.cpp", 650),
    ("syntax/associated_items.cpp", 1_100),
    ("syntax/expression_atoms.cpp", 1_050),
    ("syntax/expression_blocks.cpp", 650),
    ("syntax/expression_postfix.cpp", 400),
    ("syntax/expressions.cpp", 1_200),
    ("syntax/function_types.cpp", 450),
    ("syntax/generics.cpp", 1_000),
    ("syntax/item_fn.cpp", 1_050),
    ("syntax/item_structs.cpp", 400),
    ("syntax/items.cpp", 1_100),
    ("syntax/paths.cpp", 950),
    ("syntax/patterns.cpp", 1_600),
    ("syntax/statements.cpp", 1_000),
    ("syntax/token_buffer.cpp", 700),
    ("syntax/types.cpp", 1_000),
];

fn main() {
    let manifest_dir = path_from_env("CARGO_MANIFEST_DIR");
    let out_dir = path_from_env("OUT_DIR");
    let engine = manifest_dir;
    for folder in ENGINE_FOLDERS {
        println!("cargo:rerun-if-changed={}", folder);
    }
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
    // One unit per core: the large files alone, the small ones together, so that a unit
    // reads the headers (which cost a small file more than its own code) once for several.
    let threads = compile_threads();
    let mut jobs = Vec::new();
    for (index, (root, unit)) in units(sources, threads).into_iter().enumerate() {
        let (name, flags) = if root { ("root", &root_flags) } else { ("unit", &flags) };
        jobs.push(Job::new(unit, &format!("{}{}", name, index), flags, &objects_dir));
    }
    // The C++20 check and the runtime's look-up run beside the compiles, as processes of their
    // own; when the check fails, its message is the one shown.
    let check = start_compiler_check(&cxx, &out_dir);
    let runtime = Command::new(&cxx)
        .arg("-print-file-name=libstdc++.a")
        .stdin(Stdio::null())
        .stdout(Stdio::piped())
        .stderr(Stdio::null())
        .spawn();
    let compiled = compile_all(&cxx, &jobs, &objects_dir, threads);
    let checked = finish_compiler_check(&cxx, check);
    let libstdcxx = runtime_library(&cxx, runtime.and_then(Child::wait_with_output));
    let (objects, libstdcxx) = match (checked, compiled, libstdcxx) {
        (Ok(()), Ok(objects), Ok(libstdcxx)) => (objects, libstdcxx),
        (Err(message), _, _) | (_, Err(message), _) | (_, _, Err(message)) => fail(&message),
    };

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

/// Starts compiling a probe that only a C++20 compiler takes; `finish_compiler_check` reads the
/// outcome.
fn start_compiler_check(cxx: &OsString, out_dir: &Path) -> Result<Child, String> {
    let probe = out_dir.join("cxx20-probe.cpp");
    let text = "#if __cplusplus < 202002L\n#error not C++20\n#endif\n#include <span>\nint main() {}\n";
    fs::write(&probe, text).map_err(|error| format!("cannot write {}: {}", probe.display(), error))?;
    let child = Command::new(cxx)
        .args(["-std=c++20", "-fsyntax-only"])
        .arg(&probe)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::piped())
        .spawn();
    child.map_err(|error| {
        format!(
            "no C++ compiler: cannot run {:?} ({}); install one or set CXX to a C++20 compiler",
            cxx, error
        )
    })
}

/// Stops with a clear message unless `cxx` compiled the probe.
fn finish_compiler_check(cxx: &OsString, check: Result<Child, String>) -> Result<(), String> {
    let output = check?
        .wait_with_output()
        .map_err(|error| format!("the C++20 check of {:?} failed: {}", cxx, error))?;
    if output.status.success() {
        return Ok(());
    }
    Err(format!(
        "the C++ compiler {:?} does not compile C++20; set CXX to a C++20 compiler (g++ 10 or \
         later, clang++ 12 or later):\n{}",
        cxx,
        String::from_utf8_lossy(&output.stderr)
    ))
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

/// One compile: engine sources (one, or several through a unit file that includes them) and
/// what compiling them makes: the object, the headers read (as the compiler lists them) and
/// the flags used.
struct Job {
    sources: Vec<PathBuf>,
    input: PathBuf,
    object: PathBuf,
    depfile: PathBuf,
    stamp: PathBuf,
    log: PathBuf,
    flags: Vec<OsString>,
}

impl Job {
    fn new(sources: Vec<PathBuf>, name: &str, flags: &[OsString], dir: &Path) -> Job {
        let input = if sources.len() == 1 {
            sources[0].clone()
        } else {
            let unit = dir.join(format!("{}.cpp", name));
            let mut text = String::new();
            for source in &sources {
                text.push_str(&format!("#include {:?}\n", source));
            }
            // Rewritten only when it changes: its time counts as a dependency.
            if fs::read_to_string(&unit).ok().as_deref() != Some(&text) {
                if let Err(error) = fs::write(&unit, &text) {
                    fail(&format!("cannot write {}: {}", unit.display(), error));
                }
            }
            unit
        };
        let name = OsString::from(name);
        Job {
            sources,
            input,
            object: dir.join(with_suffix(&name, ".o")),
            depfile: dir.join(with_suffix(&name, ".d")),
            stamp: dir.join(with_suffix(&name, ".flags")),
            log: dir.join(with_suffix(&name, ".log")),
            flags: flags.to_vec(),
        }
    }

    fn flags_text(&self, cxx: &OsString) -> String {
        let mut text = format!("{:?} {:?}", cxx, self.input);
        for flag in &self.flags {
            text.push_str(&format!(" {:?}", flag));
        }
        text
    }

    /// True when the object is newer than the source and every header it read, and was made
    /// with the same compiler and flags: a rebuild after one touched file compiles its unit.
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

    fn command(&self, cxx: &OsString) -> Command {
        let mut command = Command::new(cxx);
        command.args(&self.flags).arg("-MMD").arg("-MF").arg(&self.depfile);
        command.arg("-c").arg(&self.input).arg("-o").arg(&self.object);
        command
    }

    /// Starts the compile. Its messages go to the job's log: a pipe could fill up while the
    /// other compiles are waited for.
    fn start(&self, cxx: &OsString) -> Result<Child, String> {
        let _ = fs::remove_file(&self.stamp);
        let cannot_write = |error| format!("cannot write {}: {}", self.log.display(), error);
        let log = fs::File::create(&self.log).map_err(cannot_write)?;
        let log_too = log.try_clone().map_err(cannot_write)?;
        let mut command = self.command(cxx);
        command.stdin(Stdio::null()).stdout(log).stderr(log_too);
        command.spawn().map_err(|error| {
            format!(
                "compiling the engine: cannot run {:?} ({}); set CXX to the program to use",
                cxx, error
            )
        })
    }

    /// The outcome of a compile that `start` began, once it exited with `status`.
    fn finish(&self, cxx: &OsString, status: ExitStatus) -> Result<(), String> {
        if !status.success() {
            let messages = fs::read_to_string(&self.log).unwrap_or_default();
            return Err(format!(
                "compiling the engine failed ({}): {:?}\n{}",
                status,
                self.command(cxx),
                messages
            ));
        }
        fs::write(&self.stamp, self.flags_text(cxx))
            .map_err(|error| format!("cannot write {}: {}", self.stamp.display(), error))
    }

    /// The unit's files as jobs of their own.
    fn split(&self, dir: &Path) -> Vec<Job> {
        let name = self.object.file_stem().unwrap_or_default().to_string_lossy().into_owned();
        self.sources
            .iter()
            .enumerate()
            .map(|(index, source)| {
                Job::new(vec![source.clone()], &format!("{}-{}", name, index), &self.flags, dir)
            })
            .collect()
    }
}

/// The sources in units for `threads` compilers at once, each unit marked whether it holds the
/// library root (compiled with flags of its own, so never with other files): of the plans for
/// 1 to `threads` units, the one whose slowest unit is fastest, and of those the one with the
/// fewest units, which reads the headers least often. The same files and threads give the
/// same units.
fn units(sources: Vec<PathBuf>, threads: usize) -> Vec<(bool, Vec<PathBuf>)> {
    let is_root = |path: &PathBuf| path.parent().and_then(Path::file_name) == Some("src".as_ref());
    let mut files: Vec<(u64, bool, PathBuf)> = sources
        .into_iter()
        .map(|path| (compile_cost(&path), is_root(&path), path))
        .collect();
    files.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.2.cmp(&b.2)));
    let slowest = |plan: &Vec<(u64, bool, Vec<PathBuf>)>| plan.iter().map(|unit| unit.0).max();
    let mut best = plan_units(&files, 1);
    for count in 2..=threads.max(1) {
        let plan = plan_units(&files, count);
        if slowest(&plan) < slowest(&best) {
            best = plan;
        }
    }
    best.into_iter().map(|(_, root, unit)| (root, unit)).collect()
}

/// The estimated compile time of one source file beyond the headers, in milliseconds.
fn compile_cost(path: &Path) -> u64 {
    let folder = path.parent().and_then(Path::file_name).unwrap_or_default();
    let name = Path::new(folder).join(path.file_name().unwrap_or_default());
    for (listed, cost) in COMPILE_COST {
        if name == Path::new(listed) {
            return *cost;
        }
    }
    fs::metadata(path).map_or(0, |m| m.len() / 10)
}

/// `count` units (and one for the library root when they are all taken): the files, largest
/// first, each into a unit of its own while there are fewer, then into the unit that finishes
/// first. A unit costs its headers once and its files their own cost.
fn plan_units(files: &[(u64, bool, PathBuf)], count: usize) -> Vec<(u64, bool, Vec<PathBuf>)> {
    let mut units: Vec<(u64, bool, Vec<PathBuf>)> = Vec::new();
    for (cost, root, source) in files {
        let full = units.len() >= count;
        let joined = units.iter_mut().filter(|unit| unit.1 == *root).min_by_key(|unit| unit.0);
        match joined {
            Some(unit) if full => {
                unit.0 += cost;
                unit.2.push(source.clone());
            }
            _ => units.push((HEADER_COST + cost, *root, vec![source.clone()])),
        }
    }
    units
}

fn with_suffix(name: &std::ffi::OsStr, suffix: &str) -> OsString {
    let mut name = name.to_os_string();
    name.push(suffix);
    name
}

/// Compiles the jobs whose objects are out of date and gives every job's objects. A unit
/// whose files do not compile together (two files with equal names of their own) is compiled
/// file by file instead, with a warning.
fn compile_all(
    cxx: &OsString,
    jobs: &[Job],
    dir: &Path,
    threads: usize,
) -> Result<Vec<PathBuf>, String> {
    let pending: Vec<&Job> = jobs.iter().filter(|job| !job.is_up_to_date(cxx)).collect();
    let failed = compile_parallel(cxx, &pending, threads);
    let mut objects = Vec::new();
    for job in jobs {
        let failure = failed.iter().find(|(at, _)| std::ptr::eq(*at, job));
        match failure {
            None => objects.push(job.object.clone()),
            Some((_, message)) if job.sources.len() == 1 => return Err(message.clone()),
            Some((_, message)) => {
                let single = job.split(dir);
                let retry: Vec<&Job> = single.iter().collect();
                let failed = compile_parallel(cxx, &retry, threads);
                if let Some((_, message)) = failed.into_iter().next() {
                    return Err(message);
                }
                let first = message.lines().find(|line| line.contains("error")).unwrap_or("");
                println!(
                    "cargo:warning=the engine files of {} do not compile as one unit, so they \
                     were compiled one by one: {}",
                    job.input.display(),
                    first
                );
                objects.extend(single.into_iter().map(|job| job.object));
            }
        }
    }
    Ok(objects)
}

/// Compiles the jobs, `threads` at once, the largest first (they set the wall time); gives the
/// failed ones with their messages.
fn compile_parallel<'a>(
    cxx: &OsString,
    jobs: &[&'a Job],
    threads: usize,
) -> Vec<(&'a Job, String)> {
    let cost = |job: &Job| job.sources.iter().map(|s| compile_cost(s)).sum::<u64>();
    let mut pending: Vec<&Job> = jobs.to_vec();
    pending.sort_by_key(|job| std::cmp::Reverse(cost(job)));
    let mut pending = pending.into_iter();
    let mut running: Vec<(&Job, Child)> = Vec::new();
    let mut failed = Vec::new();
    loop {
        while running.len() < threads.max(1) {
            let job = match pending.next() {
                Some(job) => job,
                None => break,
            };
            match job.start(cxx) {
                Ok(child) => running.push((job, child)),
                Err(message) => failed.push((job, message)),
            }
        }
        if running.is_empty() {
            return failed;
        }
        // Each compile that has ended makes room for the next; between looks, a short sleep.
        let before = running.len();
        let mut index = 0;
        while index < running.len() {
            let outcome = match running[index].1.try_wait() {
                Ok(None) => {
                    index += 1;
                    continue;
                }
                Ok(Some(status)) => running[index].0.finish(cxx, status),
                Err(error) => {
                    Err(format!("compiling the engine: cannot wait for {:?} ({})", cxx, error))
                }
            };
            let (job, _) = running.swap_remove(index);
            if let Err(message) = outcome {
                failed.push((job, message));
            }
        }
        if running.len() == before {
            thread::sleep(Duration::from_millis(2));
        }
    }
}

/// As many compilers at once as Cargo allows (`NUM_JOBS`), but no more than there are cores
/// for this process: more would only read the headers more often.
fn compile_threads() -> usize {
    let cores = thread::available_parallelism().ok().map(|n| n.get());
    let allowed = env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok());
    let threads = match (allowed, cores) {
        (Some(allowed), Some(cores)) => allowed.min(cores),
        (Some(count), None) | (None, Some(count)) => count,
        (None, None) => 1,
    };
    threads.max(1)
}

/// The folder of the C++ compiler's static libstdc++, from `-print-file-name`'s output.
fn runtime_library(cxx: &OsString, output: std::io::Result<Output>) -> Result<PathBuf, String> {
    if let Ok(output) = output {
        let path = PathBuf::from(String::from_utf8_lossy(&output.stdout).trim());
        if output.status.success() && path.is_absolute() && path.is_file() {
            if let Some(dir) = path.parent() {
                return Ok(dir.to_path_buf());
            }
        }
    }
    Err(format!(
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
