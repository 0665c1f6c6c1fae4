#!/usr/bin/env bash
# Builds the engine's unit and simulated-compiler suites (`ctest -L unit`, `-L simulated`)
# for other hosts and runs them there, under emulation: x86-64 Windows (MinGW-w64, wine64),
# i686 Linux (natively), aarch64 and s390x Linux
# (qemu-user), and x86-64 Linux with clang and libc++. The plug-in is not built (it is for
# Linux ELF hosts with a rustc to load it); GoogleTest is built from Debian's source package
# with each target's compiler. Installs what it needs from Debian's packages when run as root.
#
# Usage: scripts/cross-test.sh [BUILD_ROOT [TARGET...]]
#   targets: mingw64 i686 aarch64 s390x libcxx (default: all, in parallel)
#   QUARVEX_CROSS_JOBS: cores to use in all (default: nproc)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$repo/build-cross}
shift || true
# Absolute, as the toolchains' builds and installs name it from folders of their own.
mkdir -p "$root"
root=$(cd "$root" && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(mingw64 i686 aarch64 s390x libcxx)
jobs=${QUARVEX_CROSS_JOBS:-$(nproc)}
export DEBIAN_FRONTEND=noninteractive

declare -A toolchain=(
  [mingw64]=x86_64-w64-mingw32 [i686]=i686-linux-gnu [aarch64]=aarch64-linux-gnu
  [s390x]=s390x-linux-gnu [libcxx]=clang-libcxx)
declare -A packages=(
  [mingw64]="g++-mingw-w64-x86-64-posix wine64" [i686]="g++-i686-linux-gnu libc6-i386"
  [aarch64]="g++-aarch64-linux-gnu qemu-user" [s390x]="g++-s390x-linux-gnu qemu-user"
  [libcxx]="clang libc++-dev libc++abi-dev")
# The unit labels that are not about the target: configure-time checks and the command-line
# tools, whose test binary is not built here (ctest lists it as not built).
host_only='^(config|tools)\.|^coverage_tool_tests_NOT_BUILT$'

install_missing() {
  local wanted=(googletest cmake ninja-build) missing=() p
  for t in "${targets[@]}"; do
    [ -n "${toolchain[$t]:-}" ] || { echo "unknown target '$t'" >&2; exit 2; }
    read -ra more <<<"${packages[$t]}"
    wanted+=("${more[@]}")
  done
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${missing[*]} (install them, or run as root)" >&2
    exit 1
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# One target: GoogleTest, then the suites, then ctest. Output in $root/<target>.log.
run_target() {
  local t=$1 j=$2 dir=$root/$1
  local chain=$repo/cmake/toolchains/${toolchain[$t]}.cmake
  mkdir -p "$dir"
  if [ "$t" = mingw64 ]; then
    # A prefix of its own, made once, quietly and without a display.
    export WINEPREFIX=$dir/wine WINEDEBUG=-all DISPLAY=
    [ -d "$WINEPREFIX" ] || /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  fi
  cmake -S /usr/src/googletest -B "$dir/gtest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$chain" -DCMAKE_INSTALL_PREFIX="$dir/gtest" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF >/dev/null
  ninja -C "$dir/gtest-build" -j "$j" install >/dev/null
  cmake -S "$repo" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$chain" -DGTest_DIR="$dir/gtest/lib/cmake/GTest" \
    -DQUARVEX_PLUGIN=OFF -DQUARVEX_BENCH=OFF -DQUARVEX_FUZZ=OFF >/dev/null
  local suites=(host_tests syntax_tests src_tests simhost_tests)
  # The robustness suite is POSIX only (tests/robustness/CMakeLists.txt).
  [ "$t" = mingw64 ] ||
    suites+=(robustness_tests robustness_concurrency_tests robustness_memory_tests)
  ninja -C "$dir/build" -j "$j" "${suites[@]}"
  # What the tests cannot do under qemu-user (tests/emulation.h).
  case $t in aarch64 | s390x) export QUARVEX_TESTS_EMULATED=1 ;; esac
  ctest --test-dir "$dir/build" -L 'unit|simulated' -E "$host_only" -j "$j" \
    --output-on-failure --timeout 300
}

install_missing
mkdir -p "$root"
per_target=$(((jobs + ${#targets[@]} - 1) / ${#targets[@]}))
declare -A pids=()
for t in "${targets[@]}"; do
  run_target "$t" "$per_target" >"$root/$t.log" 2>&1 &
  pids[$t]=$!
done
failed=()
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then status=passed; else status=FAILED; failed+=("$t"); fi
  echo "== $t: $status ($(grep -E 'tests passed|tests failed' "$root/$t.log" | tail -1))"
done
if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "---- $t ($root/$t.log), last lines:"
    tail -40 "$root/$t.log"
  done
  exit 1
fi
