"""The compilers under test and what is built with each: the Rust attributes of bench/ and the
library (one build per compiler, since a plug-in loads only into the compiler it was built
for)."""

import os
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


class BenchError(Exception):
    pass


def run_checked(cmd, what, **kwargs):
    proc = subprocess.run(cmd, capture_output=True, text=True, **kwargs)
    if proc.returncode != 0:
        tail = "\n".join((proc.stdout + proc.stderr).splitlines()[-30:])
        raise BenchError(f"{what} failed ({proc.returncode}): {' '.join(cmd)}\n{tail}")
    return proc.stdout


class Compiler:
    def __init__(self, name, rustc):
        self.name = name
        self.rustc = rustc
        lines = run_checked([rustc, "-vV"], f"{rustc} -vV").splitlines()
        self.version = lines[0]
        fields = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
        self.release = fields.get("release", "?")

    def __repr__(self):
        return f"{self.name} ({self.version})"


def real_rustc(path):
    """A rustup proxy resolved to the toolchain's own binary: the proxy's start-up would
    otherwise be timed with every compile."""
    found = shutil.which(path) or path
    if os.path.basename(os.path.realpath(found)) != "rustup":
        return found
    sysroot = run_checked([found, "--print", "sysroot"], f"{found} --print sysroot").strip()
    binary = os.path.join(sysroot, "bin", "rustc")
    return binary if os.path.exists(binary) else found


def debian_compiler(release, work):
    """Debian's unpacked compiler: the one the tests use if present, else fetched into work."""
    for toolchains in (os.path.join(REPO, "build", "toolchains"), os.path.join(work, "toolchains")):
        rustc = os.path.join(toolchains, f"rustc-{release}", "bin-wrap", "rustc")
        if os.path.exists(rustc):
            return rustc
    toolchains = os.path.join(work, "toolchains")
    run_checked([os.path.join(REPO, "scripts", "fetch-toolchains.sh"), toolchains],
                "scripts/fetch-toolchains.sh")
    return os.path.join(toolchains, f"rustc-{release}", "bin-wrap", "rustc")


def default_compilers(work):
    """rustc 1.85.0 (Debian's, grouped bridge) and 1.95.0 (rustc on PATH, flat bridge)."""
    stable = Compiler("1.95.0", real_rustc("rustc"))
    if stable.release != "1.95.0":
        raise BenchError(f"rustc on PATH is {stable.version}, not 1.95.0: "
                         "name it with --compiler 1.95.0=PATH")
    return [Compiler("1.85.0", debian_compiler("1.85.0", work)), stable]


def build_attribute(compiler, crate, out_dir):
    """bench/<crate>/lib.rs (identity, walk, prepend, printed) as a proc-macro crate built by
    `compiler`."""
    os.makedirs(out_dir, exist_ok=True)
    out = os.path.join(out_dir, f"libbench_{crate}.so")
    run_checked([compiler.rustc, "--edition", "2021", "--crate-type", "proc-macro",
                 "-C", "opt-level=3", "--crate-name", f"bench_{crate}", "-o", out,
                 os.path.join(HERE, crate, "lib.rs")], f"building bench/{crate}/lib.rs")
    return out


def export_revision(rev, work):
    """The tree of a commit, unpacked into work: figures then belong to one commit even while
    others keep editing the working tree."""
    sha = run_checked(["git", "-C", REPO, "rev-parse", "--verify", f"{rev}^{{commit}}"],
                      f"git rev-parse {rev}").strip()
    dest = os.path.join(work, f"src-{sha[:12]}")
    if not os.path.exists(os.path.join(dest, ".exported")):
        shutil.rmtree(dest, ignore_errors=True)
        os.makedirs(dest)
        archive = subprocess.Popen(["git", "-C", REPO, "archive", sha], stdout=subprocess.PIPE)
        run_checked(["tar", "-x", "-C", dest], "unpacking git archive", stdin=archive.stdout)
        if archive.wait() != 0:
            raise BenchError(f"git archive {sha} failed")
        open(os.path.join(dest, ".exported"), "w").close()
    return dest, sha


def configured_source(build_dir):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("CMAKE_HOME_DIRECTORY:INTERNAL="):
                    return os.path.realpath(line.split("=", 1)[1].strip())
    except OSError:
        pass
    return None


def build_library(source, build_dir, compiler, build_type):
    """libquarvex_macros.so for `compiler`, and the bridge-cost program when the source has
    it (None otherwise)."""
    if configured_source(build_dir) not in (None, os.path.realpath(source)):
        shutil.rmtree(build_dir)  # configured for another commit's tree
    run_checked(["cmake", "-S", source, "-B", build_dir, "-G", "Ninja",
                 f"-DQUARVEX_RUSTC={compiler.rustc}", "-DQUARVEX_TESTS=OFF",
                 f"-DCMAKE_BUILD_TYPE={build_type}"], f"configuring {build_dir}")
    run_checked(["ninja", "-C", build_dir, "quarvex_macros"], f"building the library in {build_dir}")
    bridge_cost = None
    known = subprocess.run(["ninja", "-C", build_dir, "-t", "query", "quarvex-bridge-cost"],
                           capture_output=True).returncode == 0
    if known:
        run_checked(["ninja", "-C", build_dir, "quarvex-bridge-cost"],
                    f"building quarvex-bridge-cost in {build_dir}")
        bridge_cost = os.path.join(build_dir, "bin", "quarvex-bridge-cost")
    return os.path.join(build_dir, "libquarvex_macros.so"), bridge_cost
